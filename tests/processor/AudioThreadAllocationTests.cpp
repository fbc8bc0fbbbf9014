#include <gtest/gtest.h>

#include "processor/ParameterIds.h"
#include "processor/ProcessorTestSupport.h"
#include "processor/strip/StripTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <new>
#include <string>

// ThreadSanitizer's runtime defines the global operator new and delete itself, so under it the
// allocations cannot be counted this way and the test is skipped.
#if defined(__SANITIZE_THREAD__)
    #define VORK_COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
    #if __has_feature(thread_sanitizer)
        #define VORK_COUNTS_ALLOCATIONS 0
    #endif
#endif
#ifndef VORK_COUNTS_ALLOCATIONS
    #define VORK_COUNTS_ALLOCATIONS 1
#endif

// Every form of the global operator new and delete goes through these, so every allocation of the
// test binary is seen and each pair matches (malloc and free underneath, also for the sanitizers).
// The ones made on a thread that is inside a counted block are counted.
namespace
{
    thread_local bool countAllocationsOnThisThread = false;
    thread_local int allocationsOnThisThread = 0;

    void* allocate (std::size_t size, std::size_t alignment) noexcept
    {
        if (countAllocationsOnThisThread)
            ++allocationsOnThisThread;

        size = size == 0 ? 1 : size;

        if (alignment <= alignof (std::max_align_t))
            return std::malloc (size);

        void* p = nullptr;
        return posix_memalign (&p, alignment, size) == 0 ? p : nullptr;
    }

    void* allocateOrThrow (std::size_t size, std::size_t alignment)
    {
        if (auto* p = allocate (size, alignment))
            return p;

        throw std::bad_alloc();
    }

    constexpr auto defaultAlignment = alignof (std::max_align_t);
} // namespace

#if VORK_COUNTS_ALLOCATIONS
void* operator new (std::size_t size) { return allocateOrThrow (size, defaultAlignment); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size, defaultAlignment); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateOrThrow (size, static_cast<std::size_t> (a)); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateOrThrow (size, static_cast<std::size_t> (a)); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size, defaultAlignment); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size, defaultAlignment); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocate (size, static_cast<std::size_t> (a)); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocate (size, static_cast<std::size_t> (a)); }

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
#endif

using namespace dsg;

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    // The lanes that get a sample, so their notes are heard.
    const std::map<int, const char*> sampledLanes { { LaneType::Kick, "Kick" }, { LaneType::Snare, "Snare" }, { LaneType::HiHat, "HiHat" }, { LaneType::Sub808, "Sub808" }, { LaneType::OpenHat, "OpenHat" }, { LaneType::Perc, "Perc" } };

    // A note-on sent to the host, or one the pattern makes due.
    struct SentNote
    {
        std::int64_t sample = 0; // from the start of the run
        int note = 0;
        int laneType = -1; // of a due note
    };

    // The processor under test and the host around it.
    struct Rig
    {
        DustgrooveGeneratorAudioProcessor processor;
        test::FakePlayHead head;
        PatternProject played; // the live project as of the last message-thread step

        void refreshPlayedProject() { played = processor.getProjectSnapshot(); }
    };

    // One run of blocks: the pattern, and what the host and the editor do on the message thread
    // before the block of each index. Every case is held to the same checks (see the test).
    struct RealtimeCase
    {
        std::string name;
        std::function<PatternProject()> makeProject;
        std::map<int, std::function<void (Rig&)>> actions;
        int blocks = 3000;
    };

    // Every lane plays every step; the 808 glides. With strips, every stage is on in every lane strip
    // and the master strip.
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

        if (withStrips)
        {
            project.globalSound = test::everyStageLayer();

            for (auto& track : project.tracks)
                track.sound = test::everyStageLayer();
        }

        return project;
    }

    // What the host and the editor do while the dense pattern plays. Changes of the loop land between
    // steps: a note due exactly at a block's border may go out on either side of it, and so may or
    // may not fall under the change.
    std::map<int, std::function<void (Rig&)>> transportTempoBarsGrooveAndSoundChanges (bool withStrips)
    {
        return {
            { 300, [] (Rig& r)
              { r.head.bpm = 97.5; } }, // tempo follows the host
            { 600, [] (Rig& r)
              { r.processor.setParameterValue (ParamIDs::swingPercent, 66.0f); } },
            { 900, [] (Rig& r)
              { r.processor.setParameterValue (ParamIDs::bars, 0.0f); } },
            { 1200, [] (Rig& r)
              { r.head.playing = false; } },
            { 1300, [] (Rig& r)
              { r.head.playing = true; } },
            { 1600, [] (Rig& r)
              { *r.head.ppq += 3.0; } }, // a jump
            { 1900, [] (Rig& r)
              { r.processor.previewSub808Note (40, 100, 480); } },
            { 2210, [] (Rig& r)
              { r.processor.setParameterValue (ParamIDs::bars, 4.0f); } },
            { 2500, [withStrips] (Rig& r)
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

                  ProcessorTestAccess::setProject (r.processor, edited);
                  r.refreshPlayedProject();
              } },
        };
    }

    std::vector<RealtimeCase> realtimeCases()
    {
        std::vector<RealtimeCase> cases;

        for (const auto withStrips : { false, true })
            cases.push_back ({ withStrips ? "strip path" : "fast path",
                               [withStrips]
                               { return densePattern (withStrips); },
                               transportTempoBarsGrooveAndSoundChanges (withStrips) });

        return cases;
    }

    // The notes a block that starts at the host's quarter note `ppq` makes due, for the MIDI and the
    // voices alike: each note of a lane that sounds, where the host's position passes the note's place
    // in the loop.
    std::vector<SentNote> dueNotes (const PatternProject& project, const GenerationSettings& settings, double ppq, std::int64_t blockStart)
    {
        std::vector<SentNote> due;
        const auto bars = std::max (1, settings.bars);
        const auto loopQuarters = 4.0 * bars;
        const auto quartersPerSample = settings.bpm / 60.0 / sampleRate;
        const auto endPpq = ppq + blockSize * quartersPerSample;

        for (const auto& track : project.tracks)
        {
            if (! isLaneAudible (track, project))
                continue;

            const auto laneNotes = track.type == LaneType::Sub808 ? toNoteEvents (sub808NotesOfTrack (track)) : track.notes;

            for (const auto& note : laneNotes)
            {
                if (note.step < 0 || note.step >= bars * stepsPerBar)
                    continue;

                const auto tick = std::clamp (note.step * ticksPerStep + note.microOffset, 0, bars * ticksPerBar - 1);
                const auto inLoop = tick / (double) ticksPerQuarterNote;

                for (auto at = inLoop + std::ceil ((ppq - inLoop) / loopQuarters) * loopQuarters; at < endPpq; at += loopQuarters)
                    due.push_back ({ blockStart + std::llround ((at - ppq) / quartersPerSample), std::clamp (note.pitch, 0, 127), track.type });
            }
        }

        return due;
    }

    // Each note-on matches an expected one of its note within a sample or two (the host position is
    // rounded to samples), and none is left over on either side.
    ::testing::AssertionResult noteOnsMatch (std::vector<SentNote> actual, std::vector<SentNote> expected)
    {
        constexpr int toleranceSamples = 2;

        for (const auto& e : expected)
        {
            const auto match = std::find_if (actual.begin(), actual.end(), [&e] (const SentNote& a)
                                             { return a.note == e.note && std::abs (a.sample - e.sample) <= toleranceSamples; });

            if (match == actual.end())
                return ::testing::AssertionFailure() << "missing note " << e.note << " at sample " << e.sample << " (block " << e.sample / blockSize << ")";

            actual.erase (match);
        }

        if (! actual.empty())
            return ::testing::AssertionFailure() << "unexpected note " << actual.front().note << " at sample " << actual.front().sample
                                                 << " (block " << actual.front().sample / blockSize << ")";

        return ::testing::AssertionSuccess();
    }

    // The samples are clicks: a due note of a lane with a sample makes the output sound within a
    // sample or two of its place.
    ::testing::AssertionResult notesAreHeard (const std::vector<SentNote>& due, const std::vector<std::int64_t>& soundingSamples)
    {
        constexpr int toleranceSamples = 2;
        int unheard = 0;
        std::string first;

        for (const auto& n : due)
        {
            if (sampledLanes.count (n.laneType) == 0)
                continue;

            const auto near = std::lower_bound (soundingSamples.begin(), soundingSamples.end(), n.sample - toleranceSamples);

            if ((near == soundingSamples.end() || *near > n.sample + toleranceSamples) && unheard++ == 0)
                first = "lane " + std::to_string (n.laneType) + " at sample " + std::to_string (n.sample) + " (block " + std::to_string (n.sample / blockSize) + ")";
        }

        if (unheard > 0)
            return ::testing::AssertionFailure() << unheard << " notes unheard, the first: " << first;

        return ::testing::AssertionSuccess();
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

TEST (PlaybackRealtime, BlocksAllocateNothingAndPlayThePatternThroughEveryCase)
{
    if (! VORK_COUNTS_ALLOCATIONS)
        GTEST_SKIP() << "ThreadSanitizer's runtime owns operator new";

    test::TemporarySampleRoot samples;

    for (const auto& [laneType, folder] : sampledLanes)
        test::writeImpulseSample (samples.root, "Dustgroove", folder, folder, 2000, sampleRate);

    // The output's energy per case: the strips must change the sound, or the strip path never ran.
    std::map<std::string, double> energies;

    for (const auto& c : realtimeCases())
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        auto& processor = rig.processor;
        processor.setPlayWithHost (true);
        processor.setParameterValue (ParamIDs::syncDawTempo, 1.0f);

        rig.head.playing = true;
        rig.head.bpm = 90.0;
        rig.head.ppq = 0.0;
        processor.setPlayHead (&rig.head);
        processor.prepareToPlay (sampleRate, blockSize);
        ProcessorTestAccess::setProject (processor, c.makeProject());
        rig.refreshPlayedProject();

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        int allocations = 0;
        std::vector<SentNote> sent, due;
        std::vector<std::int64_t> soundingSamples;

        for (int block = 0; block < c.blocks; ++block)
        {
            if (const auto action = c.actions.find (block); action != c.actions.end())
                action->second (rig);

            // The message loop runs the work the audio thread posted now and then.
            if (block % 50 == 0)
            {
                ProcessorTestAccess::runPendingWork (processor);
                rig.refreshPlayedProject();
            }

            const auto blockStart = (std::int64_t) block * blockSize;
            const auto host = readHostPosition (&rig.head);

            if (host.isPlaying)
            {
                const auto notes = dueNotes (rig.played, processor.readSettingsSnapshot (host), host.ppqPosition, blockStart);
                due.insert (due.end(), notes.begin(), notes.end());
            }

            const auto counted = countBlockAllocations (processor, buffer, midi);

            // The first blocks may size the host's MIDI buffer once.
            if (block >= 2)
                allocations += counted;

            for (const auto metadata : midi)
                if (metadata.getMessage().isNoteOn())
                    sent.push_back ({ blockStart + metadata.samplePosition, metadata.getMessage().getNoteNumber() });

            ASSERT_TRUE (test::isCleanBuffer (buffer)) << "block " << block;

            for (int i = 0; i < blockSize; ++i)
                if (buffer.getSample (0, i) != 0.0f || buffer.getSample (1, i) != 0.0f)
                    soundingSamples.push_back (blockStart + i);

            for (int channel = 0; channel < 2; ++channel)
                energies[c.name] += buffer.getRMSLevel (channel, 0, blockSize);

            if (rig.head.playing)
                *rig.head.ppq += blockSize / sampleRate * *rig.head.bpm / 60.0;
        }

        EXPECT_EQ (allocations, 0);
        EXPECT_FALSE (due.empty()) << "the case plays no note";
        EXPECT_TRUE (noteOnsMatch (sent, due));
        EXPECT_TRUE (notesAreHeard (due, soundingSamples));
    }

    EXPECT_GT (std::abs (energies["strip path"] - energies["fast path"]), 0.01 * energies["fast path"]);
}
