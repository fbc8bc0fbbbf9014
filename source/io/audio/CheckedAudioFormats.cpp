/*
 * Checks a WAV or AIFF container first, then lets a decoder read only a spliced stream made of the
 * checked header and the audio range found in the source. Both formats run the same helper and
 * differ in the check and in the decoder they pick. The caller's source stream changes hands only
 * on success: until a reader exists, the helper or the caller stays responsible for it.
 */
#include "io/audio/CheckedAudioFormats.h"

#include "io/audio/AudioContainerCheck.h"
#include "io/audio/Mpg123AudioFormat.h"
#include "io/audio/SplicedInputStream.h"
#include "io/audio/VorbisAudioFormat.h"

#include <memory>

namespace dsg
{
    namespace
    {
        using Verdict = CheckedContainer::Verdict;

        // Hands `open` the checked audio of the source under the checked header. `open` takes the
        // stream it is given and deletes it when it fails; once a reader holds it, it owns the source.
        template <typename OpenReader>
        juce::AudioFormatReader* openChecked (CheckedContainer container, juce::InputStream* source, bool deleteStreamIfOpeningFails, juce::String& problem, OpenReader&& open)
        {
            // Holds the source only if the caller asked for deletion, so each failing return below
            // either deletes it or leaves it with the caller.
            std::unique_ptr<juce::InputStream> deletedOnFailure (deleteStreamIfOpeningFails ? source : nullptr);
            problem = container.problem;
            const auto verdict = container.verdict;

            if (verdict == Verdict::notThisFormat || verdict == Verdict::refused)
                return nullptr;

            // The spliced stream only refers to the source at this point, so a failed open that
            // deletes it leaves the source to the rule above.
            auto* spliced = new SplicedInputStream (std::move (container.header), *source, container.dataStart, container.dataBytes);
            auto* reader = open (spliced, verdict, problem);

            if (reader == nullptr)
                return nullptr;

            // Ownership passes to the spliced stream, which the reader now holds. Without the
            // release, the source would be deleted on return while the reader still needs it.
            deletedOnFailure.release();
            spliced->ownSource();
            return reader;
        }
    } // namespace

    juce::AudioFormatReader* CheckedWavAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
    {
        juce::String problem;
        return createReaderExplaining (sourceStream, deleteStreamIfOpeningFails, problem);
    }

    juce::AudioFormatReader* CheckedWavAudioFormat::createReaderExplaining (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails, juce::String& problem)
    {
        if (sourceStream == nullptr)
            return nullptr;

        // Passing true makes each decoder delete the spliced stream on failure, as openChecked
        // requires.
        return openChecked (checkWavContainer (*sourceStream), sourceStream, deleteStreamIfOpeningFails, problem, [this] (juce::InputStream* stream, Verdict verdict, juce::String& why)
                            {
                                if (verdict == Verdict::oggVorbis)
                                    return VorbisAudioFormat().createReaderExplaining (stream, true, why);

                                if (verdict == Verdict::mpeg)
                                    return Mpg123AudioFormat().createReaderExplaining (stream, true, why);

                                // The qualified call reaches the framework's reader; an
                                // unqualified one would come back to this class's override and
                                // check again without end.
                                return juce::WavAudioFormat::createReaderFor (stream, true); });
    }

    juce::StringArray CheckedAiffAudioFormat::getFileExtensions() const
    {
        auto extensions = juce::AiffAudioFormat::getFileExtensions();
        extensions.add (".aifc");
        return extensions;
    }

    juce::AudioFormatReader* CheckedAiffAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
    {
        juce::String problem;
        return createReaderExplaining (sourceStream, deleteStreamIfOpeningFails, problem);
    }

    juce::AudioFormatReader* CheckedAiffAudioFormat::createReaderExplaining (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails, juce::String& problem)
    {
        if (sourceStream == nullptr)
            return nullptr;

        // The verdict is ignored because whatever passes the check goes to the one AIFF reader,
        // which gives no reason when it fails.
        return openChecked (checkAiffContainer (*sourceStream), sourceStream, deleteStreamIfOpeningFails, problem, [this] (juce::InputStream* stream, Verdict, juce::String&)
                            { return juce::AiffAudioFormat::createReaderFor (stream, true); });
    }
} // namespace dsg
