#include <gtest/gtest.h>

#include "TestText.h"
#include "model/UnicodeText.h"

namespace dsg
{
    using test::units;

    TEST (ModelUnicodeText, SurrogatePairsJoinAndEveryOtherUnstorableCharacterIsReplaced)
    {
        constexpr juce::juce_wchar fffd = 0xfffd;

        const std::pair<juce::String, juce::String> cases[] = {
            { units ({ 'a', 0xe9, 0x1f941, 0xfffd }), units ({ 'a', 0xe9, 0x1f941, 0xfffd }) }, // valid text stays
            { units ({ 0xd83e, 0xdd41 }), units ({ 0x1f941 }) },
            { units ({ 0xdbff, 0xdfff }), units ({ 0x10ffff }) },
            { units ({ 0xd83e, 'x' }), units ({ fffd, 'x' }) },
            { units ({ 'x', 0xd83e }), units ({ 'x', fffd }) },
            { units ({ 0xdd41, 0xd83e }), units ({ fffd, fffd }) },
            { units ({ 0xd83e, 0xd83e, 0xdd41 }), units ({ fffd, 0x1f941 }) },
            { units ({ 0x110000, 0x1fffff }), units ({ fffd, fffd }) },
            // Bytes of names that are not UTF-8, which reading by character would cut or turn into others.
            { test::bytes ("k\x80x"), units ({ 'k', fffd, 'x' }) }, // a Windows-1252 byte, read as the end
            { test::bytes ("k\xff\xbf\xbf\xbf"), units ({ 'k', fffd }) }, // a value beyond Unicode
            { test::bytes ("\xbf"), units ({ fffd }) }, // a stray continuation byte, read as '?'
            { test::bytes ("a\xc3x"), units ({ 'a', fffd, 'x' }) }, // a lead byte without its continuation
            { test::bytes ("a\xe2\x82"), units ({ 'a', fffd }) }, // a sequence cut short by the end
            { test::bytes ("\xc0\xaf"), units ({ fffd }) }, // an overlong slash
            { test::bytes ("\xed\xa0\xbd\xed\xb4\x81"), units ({ 0x1f501 }) }, // a pair of encoded surrogates
        };

        for (const auto& [text, expected] : cases)
        {
            EXPECT_EQ (withValidCodePoints (text), expected) << expected;
            EXPECT_EQ (hasOnlyValidCodePoints (text), text == expected) << expected;
        }
    }
} // namespace dsg
