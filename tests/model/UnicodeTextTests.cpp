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
        };

        for (const auto& [text, expected] : cases)
        {
            EXPECT_EQ (withValidCodePoints (text), expected) << expected;
            EXPECT_EQ (hasOnlyValidCodePoints (text), text == expected) << expected;
        }
    }
} // namespace dsg
