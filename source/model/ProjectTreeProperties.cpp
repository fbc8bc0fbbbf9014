/*
 * Turns stored values of varying kinds into C++ values without overflow, and clamps generation
 * settings in place. The readers start at findValue, which reduces an invalid tree, a missing
 * property and a void value to one null result that means the fallback. Text then goes through the
 * parsers here, because a plain conversion could overflow on long digit runs, and other numbers
 * are limited to the result type before the narrowing cast.
 */
#include "model/ProjectTree.h"
#include "model/ValueClamps.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <type_traits>

namespace dsg
{
    namespace
    {
        // The pointer refers to the value inside the tree, so it must not be kept across a change
        // to that tree; the callers convert it at once.
        const juce::var* findValue (const juce::ValueTree& tree, const juce::Identifier& name)
        {
            if (! tree.isValid())
                return nullptr;

            const auto* value = tree.getPropertyPointer (name);
            return value != nullptr && ! value->isVoid() ? value : nullptr;
        }

        // Reads a decimal integer the way the variant converts text (leading white space, an optional
        // minus, digits up to the first other character), saturating instead of wrapping.
        template <typename Int>
        Int parseSaturating (const juce::String& text)
        {
            using Limits = std::numeric_limits<Int>;

            auto p = text.getCharPointer().findEndOfWhitespace();
            const bool negative = *p == '-';

            if (negative)
                ++p;

            // A negative number may be one larger in size: for int the limit is 2147483647, or
            // 2147483648 after a minus. The unsigned 64-bit magnitude holds these limits for
            // 64-bit results too.
            const auto limit = static_cast<std::uint64_t> (Limits::max()) + (negative ? 1u : 0u);
            std::uint64_t magnitude = 0;

            for (;;)
            {
                const auto c = p.getAndAdvance();

                if (c < '0' || c > '9')
                    break;

                const auto digit = static_cast<std::uint64_t> (c - '0');
                // Testing before multiplying keeps magnitude at or below limit. For int, 214748364
                // followed by 8 exceeds (2147483647 - 8) / 10 = 214748363 and becomes the limit;
                // followed by 7, the bound is 214748364 and the result is exactly 2147483647. Once
                // at the limit, further digits leave it there.
                magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
            }

            if (! negative)
                return static_cast<Int> (magnitude);

            // The size of the minimum does not fit Int as a positive number, so it cannot go
            // through the negation below. "-2147483648" and anything lower end here for int.
            if (magnitude == limit)
                return Limits::min();

            return static_cast<Int> (-static_cast<Int> (magnitude));
        }

        template <typename Int>
        std::optional<Int> saturatingFromDouble (double value)
        {
            using Limits = std::numeric_limits<Int>;

            if (std::isnan (value))
                return std::nullopt;

            // The test needs >= because the largest 64-bit integer rounds up to 2^63 as a double,
            // which the cast below could not represent. Infinities also stop at these two tests.
            if (value >= static_cast<double> (Limits::max()))
                return Limits::max();

            if (value <= static_cast<double> (Limits::min()))
                return Limits::min();

            return static_cast<Int> (value); // truncation toward zero, as the variant converts
        }

        template <typename Int>
        Int readInteger (const juce::ValueTree& tree, const juce::Identifier& name, Int fallback)
        {
            const auto* value = findValue (tree, name);

            if (value == nullptr)
                return fallback;

            if (value->isString())
                return parseSaturating<Int> (value->toString());

            if (value->isDouble())
                return saturatingFromDouble<Int> (static_cast<double> (*value)).value_or (fallback);

            // Integers and flags pass through 64 bits before the clamp, so a stored 5000000000
            // read as int becomes 2147483647 instead of wrapping.
            const auto wide = static_cast<juce::int64> (*value);
            return static_cast<Int> (juce::jlimit<juce::int64> (std::numeric_limits<Int>::min(), std::numeric_limits<Int>::max(), wide));
        }
    } // namespace

    double readDecimalText (const juce::String& text)
    {
        constexpr int maxExponentDigits = 9; // the most the framework's int exponent takes safely
        const auto isDigit = [] (juce::juce_wchar c)
        { return c >= '0' && c <= '9'; };

        auto p = text.getCharPointer().findEndOfWhitespace();

        if (*p == '-' || *p == '+')
            ++p;

        // Skips the mantissa. A second point ends it, so "1.2.3e5" stops before the e and takes
        // the plain conversion.
        for (bool point = false; isDigit (*p) || (*p == '.' && ! point); ++p)
            point = point || *p == '.';

        if (*p != 'e' && *p != 'E')
            return text.getDoubleValue();

        auto digits = p + 1;

        if (*digits == '-' || *digits == '+')
            ++digits;

        // Leading zeros do not make an exponent larger, so they are not counted: "1e0000000005"
        // has one digit and converts normally.
        while (*digits == '0')
            ++digits;

        auto end = digits;
        int count = 0;

        for (; isDigit (*end); ++end)
            ++count;

        if (count <= maxExponentDigits)
            return text.getDoubleValue();

        // Keeps the text up to the exponent's digits, sign included, and puts nine nines in their
        // place: "1e-12345678901" becomes "1e-999999999", which reads as zero.
        return (juce::String (text.getCharPointer(), digits) + juce::String::repeatedString ("9", maxExponentDigits)).getDoubleValue();
    }

    bool hasStoredProperty (const juce::ValueTree& tree, const juce::Identifier& name)
    {
        return findValue (tree, name) != nullptr;
    }

    int readIntProperty (const juce::ValueTree& tree, const juce::Identifier& name, int fallback)
    {
        return readInteger<int> (tree, name, fallback);
    }

    std::int64_t readInt64Property (const juce::ValueTree& tree, const juce::Identifier& name, std::int64_t fallback)
    {
        return readInteger<std::int64_t> (tree, name, fallback);
    }

    float readFloatProperty (const juce::ValueTree& tree, const juce::Identifier& name, float fallback)
    {
        const auto* value = findValue (tree, name);

        if (value == nullptr)
            return fallback;

        const auto wide = value->isString() ? readDecimalText (value->toString()) : static_cast<double> (*value);

        // This has to come before the clamp, which would turn an infinity into FLT_MAX. "1e999"
        // gives the fallback, while "1e300", finite as a double, becomes FLT_MAX.
        if (! std::isfinite (wide))
            return fallback;

        return static_cast<float> (juce::jlimit (static_cast<double> (-FLT_MAX), static_cast<double> (FLT_MAX), wide));
    }

    bool readBoolProperty (const juce::ValueTree& tree, const juce::Identifier& name, bool fallback)
    {
        const auto* value = findValue (tree, name);

        if (value == nullptr)
            return fallback;

        if (value->isString())
        {
            const auto text = value->toString().trim();
            // A non-zero whole number is true. Unrecognised text is false, not the fallback, and
            // so is "0.5", since parsing stops at the point.
            return parseSaturating<int> (text) != 0 || text.equalsIgnoreCase ("true") || text.equalsIgnoreCase ("yes");
        }

        if (value->isDouble() && std::isnan (static_cast<double> (*value)))
            return fallback;

        return static_cast<bool> (*value);
    }

    juce::String readStringProperty (const juce::ValueTree& tree, const juce::Identifier& name, const juce::String& fallback)
    {
        const auto* value = findValue (tree, name);
        // An empty stored string counts as a value and is returned in place of the fallback.
        return value != nullptr ? value->toString() : fallback;
    }

    void clampGenerationSettings (GenerationSettings& settings)
    {
        constexpr float minBpm = 40.0f;
        constexpr float maxBpm = 240.0f;
        constexpr float minSwing = 50.0f;
        constexpr float maxSwing = 75.0f;
        constexpr int maxBars = 16;
        constexpr int lastGenre = 3;

        settings.bpm = clampStoredFloat (minBpm, maxBpm, settings.bpm);
        settings.swingPercent = clampStoredFloat (minSwing, maxSwing, settings.swingPercent);
        settings.velocityAmount = clampStoredFloat (0.0f, 1.0f, settings.velocityAmount);
        settings.timingAmount = clampStoredFloat (0.0f, 1.0f, settings.timingAmount);
        settings.humanizeAmount = clampStoredFloat (0.0f, 1.0f, settings.humanizeAmount);
        settings.densityAmount = clampStoredFloat (0.0f, 1.0f, settings.densityAmount);
        settings.bars = juce::jlimit (1, maxBars, settings.bars);
        // These five fields are held at the lower end only: -2 becomes 0 and a large value stays.
        // Bars and genre are held at both ends, so 40 bars become 16.
        settings.tempoInterpretation = std::max (0, settings.tempoInterpretation);
        settings.dustgrooveSubstyle = std::max (0, settings.dustgrooveSubstyle);
        settings.rapSubstyle = std::max (0, settings.rapSubstyle);
        settings.trapSubstyle = std::max (0, settings.trapSubstyle);
        settings.drillSubstyle = std::max (0, settings.drillSubstyle);
        settings.genre = juce::jlimit (0, lastGenre, settings.genre);
    }
} // namespace dsg
