#include "processor/HostState.h"

#include "model/ProjectNormalisation.h"
#include "model/ProjectTree.h"
#include "model/UnicodeText.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace dsg::HostState
{
    namespace
    {
        constexpr juce::uint32 envelopeMagic = 0x21324356; // "VC2!" little-endian
        constexpr int envelopeHeaderBytes = 8;

        const juce::Identifier stateTag { ParamIDs::stateTreeType };
        const juce::Identifier projectTag { "PATTERN_PROJECT" };
        const juce::Identifier trackStateTag { "TrackState" };
        const juce::Identifier schemaVersionKey { "root_schema_version" };
        const juce::Identifier parameterValueKey { "value" };
        const juce::Identifier playWithHostKey { "play_with_host" };

        //==============================================================================
        // A check of the stored XML text, byte by byte and without recursion, before the framework's
        // recursive parser sees it. It accepts the plain XML our writer produces (declaration,
        // comments, elements with quoted attributes, white space between them) and follows the parser's
        // own rules where they decide the nesting, so the depth it measures is the parser's.
        //
        // A character reference to a surrogate or to a value above U+10FFFF is no character the parser
        // can keep, but older versions wrote lone surrogates of lane and sample names that way; such a
        // reference is accepted and listed in replacedReferences, to be read as U+FFFD.
        class XmlTextCheck
        {
        public:
            XmlTextCheck (const char* text, size_t size)
                : start (text)
                , p (text)
                , end (text + size)
            {
            }

            // Offsets of the first and one past the last byte of each reference to replace, in order.
            std::vector<std::pair<size_t, size_t>> replacedReferences;

            bool isPlainAndShallow()
            {
                skipMisc();

                if (! startsWith ("<") || startsWith ("</") || startsWith ("<!"))
                    return false;

                int depth = 0;

                for (;;)
                {
                    if (startsWith ("</"))
                    {
                        const auto* close = static_cast<const char*> (std::memchr (p, '>', static_cast<size_t> (end - p)));

                        if (close == nullptr)
                            return false;

                        p = close + 1;

                        if (--depth == 0)
                            return true;
                    }
                    else if (startsWith ("<!") || ! startsWith ("<"))
                    {
                        return false;
                    }
                    else
                    {
                        bool opened = false;

                        if (! readStartTag (opened))
                            return false;

                        if (opened && ++depth > maxXmlDepth)
                            return false;

                        if (depth == 0)
                            return true;
                    }

                    skipMisc();
                }
            }

        private:
            const char* start;
            const char* p;
            const char* end;
            std::unordered_set<std::string_view> attributeNames; // of the start tag being read

            bool startsWith (const char* prefix) const
            {
                const auto length = std::strlen (prefix);
                return static_cast<size_t> (end - p) >= length && std::memcmp (p, prefix, length) == 0;
            }

            bool startsWithIgnoringCase (const char* prefix) const
            {
                const auto length = std::strlen (prefix);

                if (static_cast<size_t> (end - p) < length)
                    return false;

                for (size_t i = 0; i < length; ++i)
                    if (juce::CharacterFunctions::toLowerCase (static_cast<juce::juce_wchar> (static_cast<unsigned char> (p[i])))
                        != static_cast<juce::juce_wchar> (prefix[i]))
                        return false;

                return true;
            }

            static bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

            static bool isNameChar (char c)
            {
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ':' || c == '.';
            }

            void skipSpace()
            {
                while (p < end && isSpace (*p))
                    ++p;
            }

            bool skipPast (const char* terminator)
            {
                const auto length = std::strlen (terminator);

                for (; static_cast<size_t> (end - p) >= length; ++p)
                {
                    if (std::memcmp (p, terminator, length) == 0)
                    {
                        p += length;
                        return true;
                    }
                }

                p = end;
                return false;
            }

            // White space, comments and processing instructions, which the parser skips wherever it
            // expects the next element. An unterminated one leaves the text exhausted, which fails.
            void skipMisc()
            {
                for (;;)
                {
                    skipSpace();

                    if (startsWith ("<!--"))
                    {
                        p += 4;
                        skipPast ("-->");
                    }
                    else if (startsWith ("<?"))
                    {
                        p += 2;
                        skipPast ("?>");
                    }
                    else
                    {
                        return;
                    }
                }
            }

            // An ASCII XML name: a letter, "_" or ":" first.
            bool readName()
            {
                if (p == end || ! isNameChar (*p) || (*p >= '0' && *p <= '9') || *p == '-' || *p == '.')
                    return false;

                while (p < end && isNameChar (*p))
                    ++p;

                return true;
            }

            // "&" followed by one of the five named entities or a character reference, ";" included.
            bool readEntity()
            {
                const auto* ampersand = p++;

                for (const auto* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
                {
                    if (startsWithIgnoringCase (named))
                    {
                        p += std::strlen (named);
                        return true;
                    }
                }

                if (! startsWith ("#"))
                    return false;

                ++p;
                const bool hex = startsWith ("x") || startsWith ("X");
                const int maxDigits = hex ? 8 : 12; // the parser's own limits
                juce::int64 code = 0;
                int digits = 0;

                if (hex)
                    ++p;

                for (; p < end && *p != ';'; ++p, ++digits)
                {
                    const auto value = hex ? juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (*p))
                                           : (*p >= '0' && *p <= '9' ? *p - '0' : -1);

                    if (value < 0 || digits >= maxDigits)
                        return false;

                    code = code * (hex ? 16 : 10) + value;
                }

                if (p == end || digits == 0 || code == 0)
                    return false;

                ++p;

                if (code > 0x10ffff || ! isUnicodeScalarValue (static_cast<juce::juce_wchar> (code)))
                    replacedReferences.emplace_back (static_cast<size_t> (ampersand - start), static_cast<size_t> (p - start));

                return true;
            }

            bool readQuotedValue()
            {
                const auto quote = *p++;

                while (p < end && *p != quote)
                {
                    if (*p == '<')
                        return false;

                    if (*p == '&')
                    {
                        if (! readEntity())
                            return false;
                    }
                    else
                    {
                        ++p;
                    }
                }

                if (p == end)
                    return false;

                ++p;
                return true;
            }

            // "<name attributes" up to "/>" (opened stays false) or ">" (opened becomes true). An
            // attribute named twice is refused: the parser keeps both, and readers that take the first
            // and writers that keep the last would disagree about the value.
            bool readStartTag (bool& opened)
            {
                ++p;

                if (! readName())
                    return false;

                attributeNames.clear();

                for (;;)
                {
                    skipSpace();

                    if (startsWith ("/>"))
                    {
                        p += 2;
                        return true;
                    }

                    if (startsWith (">"))
                    {
                        ++p;
                        opened = true;
                        return true;
                    }

                    const auto* nameStart = p;

                    if (! readName())
                        return false;

                    if (! attributeNames.emplace (nameStart, static_cast<size_t> (p - nameStart)).second)
                        return false;

                    skipSpace();

                    if (! startsWith ("="))
                        return false;

                    ++p;
                    skipSpace();

                    if (! startsWith ("\"") && ! startsWith ("'"))
                        return false;

                    if (! readQuotedValue())
                        return false;
                }
            }
        };

        // The stored text ends at its length or at its first zero byte, whichever comes first. Empty,
        // with the reason in `problem`, when the data holds no text the reader takes.
        juce::String readEnvelopeText (const void* data, int sizeInBytes, juce::String& problem)
        {
            if (data == nullptr || sizeInBytes <= envelopeHeaderBytes)
            {
                problem = "the data is too short (" + juce::String (data == nullptr ? 0 : std::max (sizeInBytes, 0)) + " bytes)";
                return {};
            }

            const auto* bytes = static_cast<const char*> (data);

            if (juce::ByteOrder::littleEndianInt (bytes) != envelopeMagic)
            {
                problem = "the data does not start with the state envelope's magic number";
                return {};
            }

            const auto storedLength = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (bytes + 4));

            if (storedLength <= 0)
            {
                problem = "the envelope gives a text length of " + juce::String (storedLength);
                return {};
            }

            const auto* text = bytes + envelopeHeaderBytes;
            const auto available = static_cast<size_t> (std::min (storedLength, sizeInBytes - envelopeHeaderBytes));
            const auto* zero = static_cast<const char*> (std::memchr (text, 0, available));
            const auto length = zero != nullptr ? static_cast<size_t> (zero - text) : available;

            if (length == 0)
            {
                problem = "the envelope holds no text";
                return {};
            }

            // Overlong forms would hide markup characters from the check below.
            if (! isStrictUtf8 (text, length))
            {
                problem = "the text is not valid UTF-8";
                return {};
            }

            XmlTextCheck check (text, length);

            if (! check.isPlainAndShallow())
            {
                problem = "the text is not plain well-formed XML nested at most " + juce::String (maxXmlDepth) + " levels deep";
                return {};
            }

            if (check.replacedReferences.empty())
                return juce::String::fromUTF8 (text, static_cast<int> (length));

            std::string repaired;
            repaired.reserve (length);
            size_t copiedUpTo = 0;

            for (const auto& [first, last] : check.replacedReferences)
            {
                repaired.append (text + copiedUpTo, first - copiedUpTo);
                repaired += "&#65533;";
                copiedUpTo = last;
            }

            repaired.append (text + copiedUpTo, length - copiedUpTo);
            return juce::String::fromUTF8 (repaired.data(), static_cast<int> (repaired.size()));
        }

        // Every attribute value below the element as the reader takes it back (see withValidCodePoints):
        // the framework's writer would store a lone surrogate as a reference that no reader accepts.
        void makeAttributesStorable (juce::XmlElement& element)
        {
            for (int i = 0; i < element.getNumAttributes(); ++i)
                if (const auto& value = element.getAttributeValue (i); ! hasOnlyValidCodePoints (value))
                    element.setAttribute (element.getAttributeName (i), withValidCodePoints (value));

            for (auto* child : element.getChildIterator())
                makeAttributesStorable (*child);
        }

        // Parameter values become numbers here, so the parameter tree converts no text: a value that is
        // no number or overflows a float is removed (the parameter keeps its default).
        void readParameterValues (juce::ValueTree& state)
        {
            for (auto child : state)
            {
                const auto* stored = child.getPropertyPointer (parameterValueKey);

                if (stored == nullptr)
                    continue;

                const auto value = stored->isString() ? readDecimalText (stored->toString()) : static_cast<double> (*stored);

                if (! std::isfinite (value) || std::abs (value) > static_cast<double> (FLT_MAX))
                    child.removeProperty (parameterValueKey, nullptr);
                else
                    child.setProperty (parameterValueKey, value, nullptr);
            }
        }
    } // namespace

    juce::ValueTree makeStateTree (const juce::ValueTree& parameterState)
    {
        juce::ValueTree state (stateTag);
        state.copyPropertiesFrom (parameterState, nullptr);

        for (const auto& child : parameterState)
            state.appendChild (child.createCopy(), nullptr);

        state.setProperty (schemaVersionKey, rootSchemaVersion, nullptr);
        return state;
    }

    void writeProjectIntoStateTree (juce::ValueTree& state, const PatternProject& project)
    {
        // Every copied project child goes, not only the first: a second one left from a restored state
        // would come first in the saved state, and the next restore would read it.
        for (auto stale = state.getChildWithName (projectTag); stale.isValid(); stale = state.getChildWithName (projectTag))
            state.removeChild (stale, nullptr);

        state.appendChild (writePatternProject (project), nullptr);
    }

    void writePlayWithHost (juce::ValueTree& state, bool playWithHost)
    {
        state.setProperty (playWithHostKey, playWithHost, nullptr);
    }

    void writeEnvelope (const juce::ValueTree& state, juce::MemoryBlock& destData)
    {
        if (const auto xml = state.createXml())
        {
            makeAttributesStorable (*xml);
            destData.reset();
            juce::AudioProcessor::copyXmlToBinary (*xml, destData);
        }
    }

    juce::ValueTree readEnvelope (const void* data, int sizeInBytes, juce::String* problem)
    {
        juce::String reason;
        const auto refuse = [problem] (const juce::String& why)
        {
            if (problem != nullptr)
                *problem = why;

            return juce::ValueTree();
        };

        const auto text = readEnvelopeText (data, sizeInBytes, reason);

        if (text.isEmpty())
            return refuse (reason);

        const auto xml = juce::parseXML (text);

        if (xml == nullptr)
            return refuse ("the XML text does not parse");

        auto state = juce::ValueTree::fromXml (*xml);

        if (! state.hasType (stateTag))
            return refuse ("its root element is <" + xml->getTagName() + ">, not <" + stateTag.toString() + ">");

        readParameterValues (state);
        return state;
    }

    bool readPlayWithHost (const juce::ValueTree& state)
    {
        return readBoolProperty (state, playWithHostKey, false);
    }

    GenreSelection readGenreSelection (const juce::AudioProcessorValueTreeState& parameters)
    {
        GenreSelection selection;
        selection.genre = readIntParameter (parameters, ParamIDs::genre, 0);
        selection.substyleIndices = { readIntParameter (parameters, ParamIDs::dustgrooveSubstyle, 0),
                                      readIntParameter (parameters, ParamIDs::rapSubstyle, 0),
                                      readIntParameter (parameters, ParamIDs::trapSubstyle, 0),
                                      readIntParameter (parameters, ParamIDs::drillSubstyle, 0) };
        return selection;
    }

    void applyTrackStateFlags (const juce::ValueTree& state, PatternProject& project)
    {
        static const juce::Identifier typeKey { "type" };
        static const juce::Identifier enabledKey { "enabled" };
        static const juce::Identifier mutedKey { "muted" };
        static const juce::Identifier soloKey { "solo" };
        static const juce::Identifier lockedKey { "locked" };

        for (const auto& lane : state.getChildWithName (trackStateTag))
        {
            const auto type = readIntProperty (lane, typeKey, LaneType::Kick);
            const auto track = std::find_if (project.tracks.begin(), project.tracks.end(), [type] (const LaneTrack& t)
                                             { return t.type == type; });

            if (track == project.tracks.end())
                continue;

            track->enabled = readBoolProperty (lane, enabledKey, track->enabled);
            track->muted = readBoolProperty (lane, mutedKey, track->muted);
            track->solo = readBoolProperty (lane, soloKey, track->solo);
            track->locked = readBoolProperty (lane, lockedKey, track->locked);
        }
    }

    PatternProject loadProjectFromStateTree (const juce::ValueTree& state, const GenerationSettings& settings)
    {
        PatternProject project;

        // The settings go in before the reader's repair, so phrase blocks and the preview loop are
        // fitted to the restored bar count, not to the default one.
        if (! readPatternProject (state, project, settings))
        {
            project = makeDefaultPatternProject();
            applyTrackStateFlags (state, project);
        }

        project.settings = settings;
        normalisePatternProject (project);
        project.ensurePerformanceBase (project.settings);
        return project;
    }
} // namespace dsg::HostState
