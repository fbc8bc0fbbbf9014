#include "library/ReferenceJson.h"

#include "library/StyleReferenceLookups.h"
#include "model/UnicodeText.h"
#include "platform/AtomicFileWrite.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace dsg::stylelab
{
    const char* const metadataParseFailed = "metadata.json parse failed.";
    const char* const metadataTooLarge = "metadata.json is larger than 8 MiB.";
    const char* const metadataTooDeep = "metadata.json nests deeper than 64 levels.";

    namespace
    {
        // The framework's parser gathers the integer part of a number in a 64-bit integer and the
        // exponent in an int; longer runs than these would overflow them.
        constexpr size_t maxIntegerDigits = 18;
        constexpr size_t maxExponentDigits = 6;
        constexpr int jsonDecimalPlaces = 15;

        using CharPointer = juce::String::CharPointerType;

        bool isDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }

        // A digit after one of these starts the integer part of a number; after anything else it
        // continues a fraction, an exponent or a word.
        bool startsNumber (juce::juce_wchar previous, juce::juce_wchar beforePrevious) noexcept
        {
            if (previous == '-' || previous == '+')
                return beforePrevious != 'e' && beforePrevious != 'E';

            return previous == 0 || previous == ':' || previous == ',' || previous == '[' || previous == '{'
                   || juce::CharacterFunctions::isWhitespace (previous);
        }

        struct NumberToken
        {
            explicit NumberToken (CharPointer start)
                : end (start)
            {
            }

            CharPointer end;
            std::string ascii;
            size_t integerDigits = 0;
            size_t exponentDigits = 0;
            bool negativeExponent = false;
        };

        NumberToken readNumberToken (CharPointer p)
        {
            NumberToken token (p);

            const auto takeDigits = [&p, &token]
            {
                size_t n = 0;

                while (isDigit (*p))
                {
                    token.ascii += (char) p.getAndAdvance();
                    ++n;
                }

                return n;
            };

            token.integerDigits = takeDigits();

            if (*p == '.')
            {
                token.ascii += (char) p.getAndAdvance();
                takeDigits();
            }

            if (*p == 'e' || *p == 'E')
            {
                token.ascii += (char) p.getAndAdvance();

                if (*p == '-' || *p == '+')
                {
                    token.negativeExponent = *p == '-';
                    token.ascii += (char) p.getAndAdvance();
                }

                token.exponentDigits = takeDigits();
            }

            token.end = p;
            return token;
        }

        // The magnitude of an over-long number in a form the parser reads without overflow: scientific
        // notation with a short exponent, or an exponent so large that it reads as infinity.
        juce::String shortNumberText (const NumberToken& token)
        {
            double value = 0.0;
            const auto* first = token.ascii.data();
            const auto [ptr, ec] = std::from_chars (first, first + token.ascii.size(), value);
            juce::ignoreUnused (ptr);

            if (ec == std::errc::result_out_of_range)
                return token.negativeExponent ? "0" : "1e999";

            if (ec != std::errc() || ! std::isfinite (value))
                return "1e999";

            char buffer[64] = {};
            const auto result = std::to_chars (buffer, buffer + sizeof (buffer) - 1, value, std::chars_format::scientific);
            *result.ptr = 0;
            return buffer;
        }

        constexpr int unicodeEscapeLength = 6; // "\uXXXX"

        // The code unit of a "\uXXXX" escape that starts at p (its backslash); -1 when none starts there.
        int readUnicodeEscape (CharPointer p) noexcept
        {
            if (p.getAndAdvance() != '\\' || p.getAndAdvance() != 'u')
                return -1;

            int unit = 0;

            for (int i = 0; i < 4; ++i)
            {
                const auto digit = juce::CharacterFunctions::getHexDigitValue (p.getAndAdvance());

                if (digit < 0)
                    return -1;

                unit = (unit << 4) | digit;
            }

            return unit;
        }

        struct RewrittenEscape
        {
            juce::juce_wchar character = 0;
            int length = 0; // in characters of the JSON text; 0 when the escape is read as it stands
        };

        // The "\uXXXX" escapes that the framework's parser would read wrongly, as the character they
        // stand for: a character beyond the basic plane is escaped in JSON as two UTF-16 surrogates,
        // which the parser would keep as two invalid characters, so such a pair at p is read as its one
        // character, and a surrogate escape without its partner as U+FFFD; "\u0000" (a NUL, valid JSON
        // that the parser takes for the end of the text) is read as U+FFFD too.
        RewrittenEscape readEscapeToRewrite (CharPointer p) noexcept
        {
            const auto first = readUnicodeEscape (p);

            if (first == 0)
                return { replacementCharacter, unicodeEscapeLength };

            // -1 (no escape) converts to no surrogate.
            const auto unit = (juce::juce_wchar) first;

            if (isHighSurrogate (unit))
            {
                const auto second = (juce::juce_wchar) readUnicodeEscape (p + unicodeEscapeLength);

                if (isLowSurrogate (second))
                    return { joinSurrogates (unit, second), 2 * unicodeEscapeLength };
            }

            if (isHighSurrogate (unit) || isLowSurrogate (unit))
                return { replacementCharacter, unicodeEscapeLength };

            return {};
        }

        // A piece of the text, from start to end, to be read as `replacement`.
        struct Rewrite
        {
            CharPointer start, end;
            juce::String replacement;
        };

        // The text with the rewrites (in text order, not overlapping) made. Built as bytes in one
        // buffer, so that a text of many rewrites costs what its size costs.
        juce::String applyRewrites (const juce::String& text, const std::vector<Rewrite>& rewrites)
        {
            if (rewrites.empty())
                return text;

            const auto* base = text.toRawUTF8();
            const auto byteOffset = [base] (CharPointer p) { return (size_t) (p.getAddress() - base); };

            std::string result;
            result.reserve (text.getNumBytesAsUTF8() + rewrites.size() * 4);
            size_t from = 0;

            for (const auto& r : rewrites)
            {
                result.append (base + from, byteOffset (r.start) - from);
                result.append (r.replacement.toRawUTF8(), r.replacement.getNumBytesAsUTF8());
                from = byteOffset (r.end);
            }

            result.append (base + from);
            return juce::String (juce::CharPointer_UTF8 (result.data()), juce::CharPointer_UTF8 (result.data() + result.size()));
        }

        // The framework's writer output made JSON that every reader takes and reads as it was meant:
        // - a character beyond the basic plane, which it escapes as a surrogate pair, is written as the
        //   character itself (UTF-8), which every JSON reader reads back whole;
        // - a surrogate escape without its partner, which strict readers refuse, as U+FFFD (what our
        //   reader makes of it too);
        // - a BEL, which it writes as "\a" (no JSON escape), as "\u0007".
        juce::String writeStrictJson (const juce::String& json)
        {
            std::vector<Rewrite> rewrites;
            auto p = json.getCharPointer();

            while (! p.isEmpty())
            {
                if (*p != '\\')
                {
                    ++p;
                    continue;
                }

                const auto start = p;

                if (const auto escape = readEscapeToRewrite (p); escape.length > 0)
                {
                    p += escape.length;
                    rewrites.push_back ({ start, p, juce::String::charToString (escape.character) });
                    continue;
                }

                if (p[1] == 'a')
                {
                    p += 2;
                    rewrites.push_back ({ start, p, "\\u0007" });
                    continue;
                }

                // Steps over the escaped character too, so that an escaped backslash is never taken as
                // the start of an escape.
                if (! (++p).isEmpty())
                    ++p;
            }

            return applyRewrites (json, rewrites);
        }

        // True when the text ends in a minus sign, with nothing but whitespace after it. That is never
        // JSON, and the framework's parser reads the character after a minus as the number's first digit
        // even where it is the end of the text, then goes on reading past the end.
        bool endsInMinus (const juce::String& text) noexcept
        {
            const auto* bytes = text.toRawUTF8();
            auto end = std::strlen (bytes);

            // The whitespace the parser skips after a minus.
            while (end > 0 && (bytes[end - 1] == ' ' || (bytes[end - 1] >= '\t' && bytes[end - 1] <= '\r')))
                --end;

            return end > 0 && bytes[end - 1] == '-';
        }

        // One pass: outside string literals nesting depth and numbers to shorten, inside them the escapes
        // that the parser would read wrongly (see readEscapeToRewrite).
        bool checkStructure (const juce::String& text, std::vector<Rewrite>& rewrites)
        {
            auto p = text.getCharPointer();
            int depth = 0;
            juce::juce_wchar quote = 0;
            juce::juce_wchar previous = 0;
            juce::juce_wchar beforePrevious = 0;

            while (! p.isEmpty())
            {
                const auto here = p;
                auto c = p.getAndAdvance();

                if (quote != 0)
                {
                    if (c == '\\' && ! p.isEmpty())
                    {
                        if (const auto escape = readEscapeToRewrite (here); escape.length > 0)
                        {
                            p = here + escape.length;
                            rewrites.push_back ({ here, p, juce::String::charToString (escape.character) });
                        }
                        else
                        {
                            ++p;
                        }
                    }
                    else if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '{' || c == '[')
                {
                    if (++depth > maxMetadataDepth)
                        return false;
                }
                else if (c == '}' || c == ']')
                {
                    depth = std::max (depth - 1, 0);
                }
                else if (isDigit (c) && startsNumber (previous, beforePrevious))
                {
                    const auto token = readNumberToken (here);

                    if (token.integerDigits > maxIntegerDigits || token.exponentDigits > maxExponentDigits)
                        rewrites.push_back ({ here, token.end, shortNumberText (token) });

                    p = token.end;
                    c = (juce::juce_wchar) token.ascii.back();
                }

                beforePrevious = previous;
                previous = c;
            }

            return true;
        }

        // True when a text in the value holds what is no character (see withValidCodePoints).
        bool holdsUnstorableText (const juce::var& value)
        {
            if (value.isString())
                return ! hasOnlyValidCodePoints (value.toString());

            if (const auto* array = value.getArray())
                return std::any_of (array->begin(), array->end(), [] (const juce::var& element) { return holdsUnstorableText (element); });

            if (auto* object = value.getDynamicObject())
                for (const auto& property : object->getProperties())
                    if (holdsUnstorableText (property.value))
                        return true;

            return false;
        }

        // The value with every text storable (see withValidCodePoints): the framework's writer reads a
        // text by character, so it would cut one that is not UTF-8 at a stray byte, and write a value
        // beyond Unicode as an invented character and a lone surrogate.
        juce::var withStorableTexts (const juce::var& value)
        {
            if (value.isString())
            {
                const auto text = value.toString();
                return hasOnlyValidCodePoints (text) ? value : juce::var (withValidCodePoints (text));
            }

            if (const auto* array = value.getArray())
            {
                juce::Array<juce::var> copy;
                copy.ensureStorageAllocated (array->size());

                for (const auto& element : *array)
                    copy.add (withStorableTexts (element));

                return copy;
            }

            if (auto* object = value.getDynamicObject())
            {
                auto copy = makeObject();

                for (const auto& property : object->getProperties())
                    copy.getDynamicObject()->setProperty (property.name, withStorableTexts (property.value));

                return copy;
            }

            return value;
        }

        int saturateToInt (double value, int fallback) noexcept
        {
            if (! std::isfinite (value))
                return fallback;

            constexpr auto lo = (double) std::numeric_limits<int>::min();
            constexpr auto hi = (double) std::numeric_limits<int>::max();
            return value <= lo ? std::numeric_limits<int>::min() : value >= hi ? std::numeric_limits<int>::max()
                                                                               : (int) value;
        }

        float toFiniteFloat (double value, float fallback) noexcept
        {
            if (! std::isfinite (value))
                return fallback;

            constexpr auto maxFloat = (double) std::numeric_limits<float>::max();
            return (float) juce::jlimit (-maxFloat, maxFloat, value);
        }

        bool isNumber (const juce::var& v) noexcept
        {
            return v.isInt() || v.isInt64() || v.isDouble() || v.isBool();
        }
    } // namespace

    bool parseMetadataJson (const juce::String& text, juce::var& root, juce::String& error)
    {
        root = juce::var();

        if (text.getNumBytesAsUTF8() > maxMetadataBytes)
        {
            error = metadataTooLarge;
            return false;
        }

        std::vector<Rewrite> rewrites;

        if (! checkStructure (text, rewrites))
        {
            error = metadataTooDeep;
            return false;
        }

        if (endsInMinus (text))
        {
            error = metadataParseFailed;
            return false;
        }

        try
        {
            const auto result = juce::JSON::parse (applyRewrites (text, rewrites), root);

            if (result.failed())
                root = juce::var();
        }
        catch (...)
        {
            root = juce::var();
        }

        if (root.isVoid() || root.isUndefined())
        {
            error = metadataParseFailed;
            return false;
        }

        error.clear();
        return true;
    }

    int intFromVar (const juce::var& value, int fallback)
    {
        if (value.isVoid() || value.isUndefined())
            return fallback;

        if (value.isInt() || value.isBool())
            return (int) value;

        if (value.isInt64())
            return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(), (juce::int64) std::numeric_limits<int>::max(), (juce::int64) value);

        if (value.isDouble())
            return saturateToInt ((double) value, fallback);

        if (value.isString())
            return parseLeadingInt (value.toString());

        return 0;
    }

    float floatFromVar (const juce::var& value, float fallback)
    {
        if (value.isVoid() || value.isUndefined())
            return fallback;

        if (isNumber (value))
            return toFiniteFloat ((double) value, fallback);

        if (value.isString())
            return toFiniteFloat (value.toString().getDoubleValue(), fallback);

        return 0.0f;
    }

    bool boolFromVar (const juce::var& value, bool fallback)
    {
        if (value.isVoid() || value.isUndefined())
            return fallback;

        if (value.isDouble())
            return std::isfinite ((double) value) ? (double) value != 0.0 : fallback;

        if (value.isString())
        {
            const auto text = value.toString();
            const auto trimmed = text.trim();
            return parseLeadingInt (text) != 0 || trimmed.equalsIgnoreCase ("true") || trimmed.equalsIgnoreCase ("yes");
        }

        return (bool) value;
    }

    juce::String textFromVar (const juce::var& value, const juce::String& fallback)
    {
        if (value.isVoid() || value.isUndefined())
            return fallback;

        return value.toString();
    }

    int readInt (const juce::var& object, const juce::Identifier& key, int fallback)
    {
        return intFromVar (object.getProperty (key, {}), fallback);
    }

    float readFloat (const juce::var& object, const juce::Identifier& key, float fallback)
    {
        return floatFromVar (object.getProperty (key, {}), fallback);
    }

    bool readBool (const juce::var& object, const juce::Identifier& key, bool fallback)
    {
        return boolFromVar (object.getProperty (key, {}), fallback);
    }

    juce::String readText (const juce::var& object, const juce::Identifier& key, const juce::String& fallback)
    {
        return textFromVar (object.getProperty (key, {}), fallback);
    }

    juce::var makeObject()
    {
        return juce::var (new juce::DynamicObject());
    }

    juce::String toJsonText (const juce::var& value)
    {
        const auto storable = holdsUnstorableText (value) ? withStorableTexts (value) : value;
        return writeStrictJson (juce::JSON::toString (storable, true, jsonDecimalPlaces));
    }

    bool writeJsonFile (const juce::File& target, const juce::String& text)
    {
        return target.getFullPathName().isNotEmpty() && target.getParentDirectory().isDirectory() && platform::replaceFileWithText (target, text);
    }
} // namespace dsg::stylelab
