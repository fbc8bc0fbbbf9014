#include <gtest/gtest.h>

#include "processor/ParameterIds.h"
#include "processor/ProcessorTestSupport.h"
#include "processor/strip/StripTestSupport.h"

#include <cstdlib>
#include <new>

// Every allocation of the test binary goes through these; the ones made on a thread that is inside a
// counted block are counted.
namespace
{
    thread_local bool countAllocationsOnThisThread = false;
    thread_local int allocationsOnThisThread = 0;

    void* allocate (std::size_t size)
    {
        if (countAllocationsOnThisThread)
            ++allocationsOnThisThread;

        if (auto* p = std::malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

using namespace dsg;

namespace
{
    // Every lane plays every step; the 808 glides.
    PatternProject densePattern (bool withStrips)
    {
        auto project = test::emptyProject();

        for (auto& track : project.tracks)
        {
            for (int step = 0; step < 32; ++step)
            {
                NoteEvent note;
                note.step = step;
                note.pitch = 36 + track.type;
                note.velocity = 60 + step;
                note.isGhost = step % 3 == 0;
                note.isSlide = track.type == LaneType::Sub808 && step % 2 == 1;
                track.notes.push_back (note);
            }

            track.sub808Settings.overlapMode = Sub808OverlapMode::Glide;
        }

        // Every stage on in every lane strip and the master strip.
        if (withStrips)
        {
            project.globalSound = test::everyStageLayer();

            for (auto& track : project.tracks)
                track.sound = test::everyStageLayer();
        }

        return project;
    }

    int countBlockAllocations (DustgrooveGeneratorAudioProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        allocationsOnThisThread = 0;
        countAllocationsOnThisThread = true;
        processor.processBlock (buffer, midi);
        countAllocationsOnThisThread = false;
        return allocationsOnThisThread;
    }
} // namespace

TEST (PlaybackRealtime, BlocksAllocateNothingThroughTransportTempoBarsAndGrooveChanges)
{
    test::TemporarySampleRoot samples;

    for (const auto* lane : { "Kick", "Snare", "HiHat", "Sub808", "OpenHat", "Perc" })
        test::writeImpulseSample (samples.root, "Dustgroove", lane, lane, 2000, 48000.0);

    for (const auto withStrips : { false, true })
    {
        SCOPED_TRACE (withStrips ? "strip path" : "fast path");
        DustgrooveGeneratorAudioProcessor processor;
        processor.setPlayWithHost (true);
        processor.setParameterValue (ParamIDs::syncDawTempo, 1.0f);

        test::FakePlayHead head;
        head.playing = true;
        head.bpm = 90.0;
        head.ppq = 0.0;
        processor.setPlayHead (&head);

        constexpr int blockSize = 256;
        processor.prepareToPlay (48000.0, blockSize);
        ProcessorTestAccess::setProject (processor, densePattern (withStrips));

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        int allocations = 0;

        for (int block = 0; block < 3000; ++block)
        {
            // What the host and the editor do between blocks, on the message thread.
            switch (block)
            {
                case 300:
                    head.bpm = 97.5;
                    break; // tempo follows the host
                case 600:
                    processor.setParameterValue (ParamIDs::swingPercent, 66.0f);
                    break;
                case 900:
                    processor.setParameterValue (ParamIDs::bars, 0.0f);
                    break;
                case 1200:
                    head.playing = false;
                    break;
                case 1300:
                    head.playing = true;
                    break;
                case 1600:
                    *head.ppq += 3.0;
                    break; // a jump
                case 1900:
                    processor.previewSub808Note (40, 100, 480);
                    break;
                case 2200:
                    processor.setParameterValue (ParamIDs::bars, 4.0f);
                    break;
                case 2500:
                {
                    // A sound edit: the EQ designs its bands again and the rooms take new sizes.
                    auto edited = densePattern (withStrips);
                    for (auto& track : edited.tracks)
                    {
                        for (auto& band : track.sound.eq.bands)
                            band.freqHz *= 1.1f;

                        track.sound.drumReverb.size = 0.2f;
                        track.sound.deriveMacros();
                    }
                    ProcessorTestAccess::setProject (processor, edited);
                    break;
                }
                default:
                    break;
            }

            if (block % 50 == 0)
                ProcessorTestAccess::runPendingWork (processor);

            const auto counted = countBlockAllocations (processor, buffer, midi);

            // The first blocks may size the host's MIDI buffer once.
            if (block >= 2)
                allocations += counted;

            if (head.playing)
                *head.ppq += blockSize / 48000.0 * *head.bpm / 60.0;
        }

        EXPECT_EQ (allocations, 0);
    }
}
