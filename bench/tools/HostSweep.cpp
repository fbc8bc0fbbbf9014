// Drives the processor through the block driver over a sweep of host models (how a host rounds its
// position, the sizes of its blocks, whether it reports a sample count, stalls, stale positions,
// pre-rolls, varispeed, tempo steps and small locates) with notes on the grid and off it, and prints
// for each model the notes that went missing or out twice and the worst early and late offsets.
//
//   vork_host_sweep [--filter TEXT] [--jobs N] [--out FILE] [--detail]
//                                                              runs the sweep (models whose name holds TEXT);
//                                                              --detail names each note beyond what a model allows
//   vork_host_sweep --compare BEFORE AFTER                     compares two runs' files
//
// Built against two versions of the code, the two files say which host models got better or worse.
#include "ProcessorBenchAccess.h"
#include "platform/AppFolder.h"
#include "processor/NoteTiming.h"
#include "processor/ParameterIds.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace dsg;

namespace
{
    // How a host rounds the quarter notes it reports.
    struct Rounding
    {
        std::string name;
        double step = 0.0; // quarter notes; 0: exact
        double deep = 0.0; // a float's precision: the song is this many quarter notes in

        double reported (double quarter) const
        {
            if (deep > 0.0)
                return (double) (float) quarter;

            return step > 0.0 ? std::round (quarter / step) * step : quarter;
        }

        double stepAt (double quarter) const
        {
            if (deep > 0.0)
                return std::ldexp (1.0, std::ilogb (std::max (std::abs (quarter), 1.0)) - 23);

            return step;
        }
    };

    const std::vector<Rounding>& roundings()
    {
        static const std::vector<Rounding> all {
            { "exact" },
            { "1/1920", 1.0 / 1920.0 },
            { "1/960", 1.0 / 960.0 },
            { "1/480", 1.0 / 480.0 },
            { "1/240", 1.0 / 240.0 },
            { "1/192", 1.0 / 192.0 },
            { "1/120", 1.0 / 120.0 },
            { "1/96", 1.0 / 96.0 },
            { "1/64", 1.0 / 64.0 },
            { "1/32", 1.0 / 32.0 },
            { "float@1e5", 0.0, 1.0e5 },
            { "float@5e5", 0.0, 5.0e5 },
            { "float@1e6", 0.0, 1.0e6 },
        };

        return all;
    }

    // What happens to the transport besides rolling straight on.
    enum class Kind
    {
        plain,
        loop, // loops quarters 3.33 to 4.71
        stall, // stands still for one block in seven
        stale, // one block in seven reports the block before's position
        stalePair, // two blocks in a row in nine do
        staleAtWrap, // loops, and the first block after each wrap reports the position before it
        preRollBefore, // stands ten blocks at quarter -4, then rolls
        preRollAfter, // the same at quarter 4
        speed097, // moves 0.97 times as fast as its tempo says
        speed103,
        speed075,
        tempoUp, // 90 to 120 bpm inside a block
        tempoDown, // 120 to 90 bpm inside a block
        locateBackSmall, // back by a 128th note just after the start
        locateForward, // on by a 64th note in the middle
        locateBackSixteenth, // back by a 16th note in the middle
    };

    struct KindInfo
    {
        Kind kind;
        const char* name;
        double bpm;
        double rate;
    };

    const std::vector<KindInfo>& kinds()
    {
        static const std::vector<KindInfo> all {
            { Kind::plain, "straight", 90.0, 44100.0 },
            { Kind::loop, "loop q3.33-4.71", 101.0, 96000.0 },
            { Kind::stall, "stall 1 in 7", 90.0, 44100.0 },
            { Kind::stale, "stale 1 in 7", 96.0, 48000.0 },
            { Kind::stalePair, "stale 2 in a row in 9", 90.0, 44100.0 },
            { Kind::staleAtWrap, "loop q3.33-4.71, stale after each wrap", 101.0, 48000.0 },
            { Kind::preRollBefore, "pre-roll at q-4", 96.0, 48000.0 },
            { Kind::preRollAfter, "pre-roll at q4", 96.0, 48000.0 },
            { Kind::speed097, "speed 0.97", 90.0, 44100.0 },
            { Kind::speed103, "speed 1.03", 90.0, 44100.0 },
            { Kind::speed075, "speed 0.75", 90.0, 44100.0 },
            { Kind::tempoUp, "tempo 90 to 120 in a block", 90.0, 44100.0 },
            { Kind::tempoDown, "tempo 120 to 90 in a block", 120.0, 44100.0 },
            { Kind::locateBackSmall, "locate back a 128th after the start", 90.0, 44100.0 },
            { Kind::locateForward, "locate on a 64th", 90.0, 44100.0 },
            { Kind::locateBackSixteenth, "locate back a 16th", 133.3, 48000.0 },
        };

        return all;
    }

    constexpr int randomBlocks = 0;

    struct Cell
    {
        KindInfo kind;
        Rounding rounding;
        int block = 512; // randomBlocks: 1 to 4096, changing every block
        int prepared = 512;
        bool offGrid = false;
        bool sampleCount = false;

        std::string name() const
        {
            std::ostringstream out;
            out << kind.name << " | " << rounding.name << " | " << (block == randomBlocks ? std::string ("random") : std::to_string (block))
                << " | prepared " << prepared << " | " << (offGrid ? "off grid" : "on grid") << " | " << (sampleCount ? "sample count" : "quarters only");
            return out.str();
        }
    };

    std::vector<Cell> allCells()
    {
        std::vector<Cell> cells;
        const int blocks[] { 16, 32, 64, 128, 256, 512, 1024, 4096, randomBlocks };
        const int fewBlocks[] { 32, 128, 512, 1024, 4096, randomBlocks };
        const std::vector<std::string> fewRoundings { "exact", "1/1920", "1/480", "1/96", "1/32", "float@1e6" };

        for (const auto& kind : kinds())
        {
            const auto full = kind.kind == Kind::plain || kind.kind == Kind::loop;

            for (const auto& rounding : roundings())
            {
                if (! full && std::find (fewRoundings.begin(), fewRoundings.end(), rounding.name) == fewRoundings.end())
                    continue;

                for (const auto block : blocks)
                {
                    if (! full && std::find (std::begin (fewBlocks), std::end (fewBlocks), block) == std::end (fewBlocks))
                        continue;

                    // The host prepares for its own block size, or for 4,096 samples (once where the two agree).
                    const int prepareds[] { block == randomBlocks ? 4096 : block, 4096 };

                    for (int p = 0; p < (prepareds[0] == prepareds[1] ? 1 : 2); ++p)
                    {
                        const auto prepared = prepareds[p];

                        for (const auto offGrid : { false, true })
                            for (const auto sampleCount : { false, true })
                                cells.push_back ({ kind, rounding, block, prepared, offGrid, sampleCount });
                    }
                }
            }
        }

        return cells;
    }

    struct Result
    {
        int due = 0, sent = 0, missing = 0, doubled = 0, blockFaults = 0;
        double worstEarly = 0.0, worstLate = 0.0;
        double allowedEarly = 0.0, allowedLate = 0.0;

        // How far the worst offsets lie beyond what the host model allows, in samples.
        double excess() const { return std::max ({ 0.0, -worstEarly - allowedEarly, worstLate - allowedLate }); }
        bool ok() const { return missing == 0 && doubled == 0 && blockFaults == 0 && excess() <= 0.0; }
    };

    // Two bars of 16ths on four lanes in turn (one pitch a quarter note), on the grid or each moved by
    // up to 60 ticks either way.
    PatternProject sweepPattern (bool offGrid)
    {
        auto project = makeDefaultPatternProject();

        for (auto& track : project.tracks)
        {
            track.enabled = true;
            track.notes.clear();
            track.sub808Notes.clear();
        }

        const int lanes[] { LaneType::HiHat, LaneType::Kick, LaneType::Snare, LaneType::Perc };
        const int pitches[] { 42, 36, 38, 50 };
        std::mt19937 random (7);

        for (int step = 0; step < 2 * stepsPerBar; ++step)
        {
            NoteEvent note;
            note.step = step;
            note.length = 1;
            note.velocity = 100;
            note.pitch = pitches[step % 4];
            note.microOffset = offGrid ? (int) (random() % 121) - 60 : 0;

            if (step == 0)
                note.microOffset = std::abs (note.microOffset); // the pattern's start holds nothing before it

            for (auto& track : project.tracks)
                if (track.type == lanes[step % 4])
                {
                    track.notes.push_back (note);
                    break;
                }
        }

        return project;
    }

    Result runCell (const Cell& c, bool detail)
    {
        const auto& kind = c.kind;
        DustgrooveGeneratorAudioProcessor processor;
        processor.setPlayWithHost (true);
        test::BlockDriver driver (processor, kind.rate, c.prepared);
        driver.hostBpm = kind.bpm;
        driver.keepAudio = false;
        processor.setParameterValue (ParamIDs::bpm, (float) kind.bpm);
        processor.setParameterValue (ParamIDs::syncDawTempo, 1.0f);

        const auto pattern = sweepPattern (c.offGrid);
        ProcessorTestAccess::setProject (processor, pattern);
        const auto notes = test::midiNotesOf (pattern);

        const auto base = c.rounding.deep;
        const auto samplesPerQuarter = 60.0 / kind.bpm * kind.rate;
        const auto maxBlock = c.block == randomBlocks ? 4096 : c.block;

        driver.wholeSamples = true;
        driver.reportSamples = c.sampleCount;
        driver.reportedPpq = [rounding = c.rounding] (double quarter)
        { return rounding.reported (quarter); };

        std::function<int (std::int64_t)> blockSizes = [size = c.block] (std::int64_t)
        { return size; };

        if (c.block == randomBlocks)
            blockSizes = [random = std::mt19937 (11)] (std::int64_t) mutable
            { return 1 + (int) (random() % 4096); };

        auto start = base;
        const auto hostQuarters = 15.5; // about 60 notes due
        auto speed = 1.0;
        auto stallOrStale = 0.0; // a block's worth of samples the host may move notes by

        switch (kind.kind)
        {
            case Kind::loop:
            case Kind::staleAtWrap:
                driver.hostLoop = juce::AudioPlayHead::LoopPoints { base + 3.33, base + 4.71 };
                start = base + 3.33;
                driver.staleAfterWrap = kind.kind == Kind::staleAtWrap;
                stallOrStale = kind.kind == Kind::staleAtWrap ? maxBlock : 0.0;
                break;
            case Kind::stall:
                driver.stallEvery = 7;
                break;
            case Kind::stale:
                driver.staleEvery = 7;
                stallOrStale = maxBlock;
                break;
            case Kind::stalePair:
                driver.staleEvery = 9;
                driver.staleRun = 2;
                stallOrStale = 2.0 * maxBlock;
                break;
            case Kind::preRollBefore:
                start = base - 4.0;
                break;
            case Kind::preRollAfter:
                start = base + 4.0;
                break;
            case Kind::speed097:
                speed = 0.97;
                break;
            case Kind::speed103:
                speed = 1.03;
                break;
            case Kind::speed075:
                speed = 0.75;
                break;
            case Kind::tempoUp:
            case Kind::tempoDown:
                // Inside a block of any size: a third of the way into the 1,001st sample of 3.3 quarters.
                driver.tempoStep = test::BlockDriver::TempoStep { (std::int64_t) (3.3 * samplesPerQuarter) + 1001, kind.kind == Kind::tempoUp ? 120.0 : 90.0 };
                break;
            case Kind::plain:
            case Kind::locateBackSmall:
            case Kind::locateForward:
            case Kind::locateBackSixteenth:
                break;
        }

        // A varispeed transport moves by fractions of the samples its tempo gives.
        driver.speed = speed;
        driver.wholeSamples = speed == 1.0;
        const auto total = (std::int64_t) (hostQuarters * samplesPerQuarter / speed);
        const auto preRolls = kind.kind == Kind::preRollBefore || kind.kind == Kind::preRollAfter;
        driver.positionStands = preRolls;
        driver.startHost (start);

        if (preRolls)
        {
            for (int i = 0; i < 10; ++i)
                driver.run (blockSizes (0), blockSizes);

            driver.positionStands = false;
        }
        else if (kind.kind == Kind::locateBackSmall)
        {
            driver.run (3 * maxBlock, blockSizes);
            driver.jumpHost (driver.transportPosition() - 1.0 / 32.0);
        }
        else if (kind.kind == Kind::locateForward || kind.kind == Kind::locateBackSixteenth)
        {
            driver.run ((std::int64_t) (7.1 * samplesPerQuarter), blockSizes);
            driver.jumpHost (driver.transportPosition() + (kind.kind == Kind::locateForward ? 1.0 / 16.0 : -0.25));
        }

        const auto preRoll = driver.samplesRun;
        driver.run (total, blockSizes);
        const auto end = driver.samplesRun;
        driver.stopHost();
        driver.run (maxBlock, maxBlock);

        Result r;
        // A count held at zero before the song's start places nothing: there the quarter notes do.
        const auto countBeforeZero = base == 0.0 && (kind.kind == Kind::preRollBefore || kind.kind == Kind::locateBackSmall);
        const auto stepSamples = c.sampleCount && ! countBeforeZero ? 0.0 : c.rounding.stepAt (start) * samplesPerQuarter;
        r.allowedEarly = stepSamples + 2.0;
        r.allowedLate = stepSamples + 2.0 + stallOrStale;

        switch (kind.kind)
        {
            case Kind::stall:
                r.allowedEarly += maxBlock; // the block the transport stood through was played as it rolled
                break;
            case Kind::preRollBefore:
            case Kind::preRollAfter:
                r.allowedEarly += (double) preRoll + maxBlock; // the first block after the start was played as it rolled
                break;
            case Kind::speed097:
            case Kind::speed103:
            case Kind::speed075:
                r.allowedEarly += std::abs (1.0 - speed) * maxBlock / speed;
                r.allowedLate += std::abs (1.0 - speed) * maxBlock / speed;
                break;
            case Kind::tempoUp:
            case Kind::tempoDown:
                r.allowedEarly += maxBlock / 3.0;
                r.allowedLate += maxBlock / 3.0;
                break;
            case Kind::plain:
            case Kind::loop:
            case Kind::stale:
            case Kind::stalePair:
            case Kind::staleAtWrap:
            case Kind::locateBackSmall:
            case Kind::locateForward:
            case Kind::locateBackSixteenth:
                break;
        }

        // Notes due up to where a late one may still go out before the stop; missing only where every
        // host model has had time to send them.
        const auto due = test::dueNotes (notes, 2.0 * ticksPerBar, driver.timeline, (double) end + r.allowedLate + 1.0);
        const auto timing = test::timingOf (driver.midi, due, (double) end - r.allowedLate - 2.0);
        if (detail)
        {
            // Each note-on against the nearest due note of its pitch, where it lies beyond what the model allows.
            for (const auto& m : driver.midi)
            {
                if (! m.on)
                    continue;

                auto best = std::numeric_limits<double>::infinity();
                for (const auto& n : due)
                    if (n.pitch == m.note && std::abs ((double) m.sample - n.sample) < std::abs (best))
                        best = (double) m.sample - n.sample;

                if (best < -r.allowedEarly || best > r.allowedLate)
                    std::cerr << "  note " << m.note << " at " << m.sample << ": " << best << " samples from its due time\n";
            }
        }

        r.due = (int) due.size();
        r.sent = timing.sent;
        r.missing = timing.missing;
        r.doubled = timing.doubled;
        r.worstEarly = timing.worstEarly;
        r.worstLate = timing.worstLate;
        r.blockFaults = driver.blockFaults.size();
        return r;
    }

    std::string formatLine (const Cell& c, const Result& r)
    {
        char numbers[256];
        std::snprintf (numbers, sizeof (numbers), "%d\t%d\t%d\t%d\t%d\t%.1f\t%.1f\t%.1f\t%.1f\t%s", r.due, r.sent, r.missing, r.doubled, r.blockFaults,
                       r.worstEarly, r.worstLate, r.allowedEarly, r.allowedLate, r.ok() ? "ok" : "FAULT");
        return c.name() + "\t" + numbers;
    }

    int runSweep (const std::string& filter, int jobs, const std::string& outPath, bool detail)
    {
        std::vector<Cell> cells;
        for (const auto& c : allCells())
            if (filter.empty() || c.name().find (filter) != std::string::npos)
                cells.push_back (c);

        std::vector<std::string> lines (cells.size());
        std::atomic<size_t> next { 0 };
        std::atomic<int> faulty { 0 };

        auto work = [&]
        {
            for (auto i = next++; i < cells.size(); i = next++)
            {
                const auto result = runCell (cells[i], detail);
                lines[i] = formatLine (cells[i], result);
                faulty += result.ok() ? 0 : 1;
            }
        };

        std::vector<std::thread> threads;
        for (int t = 0; t < std::max (jobs, 1); ++t)
            threads.emplace_back (work);

        for (auto& t : threads)
            t.join();

        std::ofstream file;

        if (! outPath.empty())
            file.open (outPath);

        const auto header = "kind | rounding | blocks | prepared | notes | position\tdue\tsent\tmissing\tdoubled\tblock faults\tworst early\tworst late\tallowed early\tallowed late\tverdict";
        (outPath.empty() ? std::cout : file) << header << "\n";

        for (const auto& line : lines)
            (outPath.empty() ? std::cout : file) << line << "\n";

        std::cout << cells.size() << " host models, " << faulty.load() << " with faults\n";
        return 0;
    }

    //==============================================================================
    std::map<std::string, Result> readRun (const std::string& path)
    {
        std::map<std::string, Result> rows;
        std::ifstream file (path);
        std::string line;
        std::getline (file, line);

        while (std::getline (file, line))
        {
            std::istringstream fields (line);
            std::string name, verdict;
            Result r;
            std::getline (fields, name, '\t');
            fields >> r.due >> r.sent >> r.missing >> r.doubled >> r.blockFaults >> r.worstEarly >> r.worstLate >> r.allowedEarly >> r.allowedLate >> verdict;
            rows[name] = r;
        }

        return rows;
    }

    // Worse: more notes missing or doubled, more faults in the blocks, or offsets further beyond what
    // the model allows (by more than a sample).
    int compare (const Result& before, const Result& after)
    {
        const auto worse = after.missing > before.missing || after.doubled > before.doubled || after.blockFaults > before.blockFaults || after.excess() > before.excess() + 1.0;
        const auto better = after.missing < before.missing || after.doubled < before.doubled || after.blockFaults < before.blockFaults || after.excess() < before.excess() - 1.0;
        return worse ? 1 : better ? -1 : 0;
    }

    std::string field (const std::string& name, int index)
    {
        std::istringstream parts (name);
        std::string part;

        for (int i = 0; i <= index; ++i)
            std::getline (parts, part, '|');

        const auto first = part.find_first_not_of (' ');
        const auto last = part.find_last_not_of (' ');
        return first == std::string::npos ? std::string() : part.substr (first, last - first + 1);
    }

    int runCompare (const std::string& beforePath, const std::string& afterPath)
    {
        const auto before = readRun (beforePath);
        const auto after = readRun (afterPath);
        int worse = 0, better = 0, same = 0, faultyBefore = 0, faultyAfter = 0;
        std::vector<std::string> worseLines;

        // Per kind and rounding: the models with faults, before and after.
        std::map<std::string, std::map<std::string, std::pair<int, int>>> table;
        std::vector<std::string> kindOrder;

        for (const auto& [name, a] : after)
        {
            const auto found = before.find (name);

            if (found == before.end())
                continue;

            const auto& b = found->second;
            const auto verdict = compare (b, a);
            worse += verdict > 0;
            better += verdict < 0;
            same += verdict == 0;
            faultyBefore += b.ok() ? 0 : 1;
            faultyAfter += a.ok() ? 0 : 1;

            if (verdict > 0)
            {
                char numbers[256];
                std::snprintf (numbers, sizeof (numbers), "missing %d -> %d, doubled %d -> %d, block faults %d -> %d, early %.1f -> %.1f, late %.1f -> %.1f (allowed %.1f / %.1f)",
                               b.missing, a.missing, b.doubled, a.doubled, b.blockFaults, a.blockFaults, b.worstEarly, a.worstEarly, b.worstLate, a.worstLate, a.allowedEarly, a.allowedLate);
                worseLines.push_back (name + ": " + numbers);
            }

            auto& cell = table[field (name, 0)][field (name, 1)];
            cell.first += b.ok() ? 0 : 1;
            cell.second += a.ok() ? 0 : 1;
        }

        std::cout << "host models: " << worse + better + same << "; worse " << worse << ", better " << better << ", the same " << same
                  << "; with faults before " << faultyBefore << ", after " << faultyAfter << "\n\n";

        std::cout << "models with faults, before -> after, per kind and rounding:\n";
        std::cout << "| kind |";
        for (const auto& rounding : roundings())
            std::cout << " " << rounding.name << " |";
        std::cout << "\n|---|";
        for (size_t i = 0; i < roundings().size(); ++i)
            std::cout << "---|";
        std::cout << "\n";

        for (const auto& kind : kinds())
        {
            const auto row = table.find (kind.name);

            if (row == table.end())
                continue;

            std::cout << "| " << kind.name << " |";

            for (const auto& rounding : roundings())
            {
                const auto cell = row->second.find (rounding.name);
                std::cout << " " << (cell == row->second.end() ? std::string() : std::to_string (cell->second.first) + " -> " + std::to_string (cell->second.second)) << " |";
            }

            std::cout << "\n";
        }

        if (! worseLines.empty())
        {
            std::cout << "\nworse:\n";
            for (const auto& line : worseLines)
                std::cout << "  " << line << "\n";
        }

        return worse == 0 ? 0 : 1;
    }
} // namespace

int main (int argc, char** argv)
{
    std::string filter, outPath, compareBefore, compareAfter;
    auto detail = false;
    auto jobs = std::max (1, (int) std::thread::hardware_concurrency() / 2);

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];

        if (arg == "--filter" && i + 1 < argc)
            filter = argv[++i];
        else if (arg == "--jobs" && i + 1 < argc)
            jobs = std::atoi (argv[++i]);
        else if (arg == "--detail")
            detail = true;
        else if (arg == "--out" && i + 1 < argc)
            outPath = argv[++i];
        else if (arg == "--compare" && i + 2 < argc)
        {
            compareBefore = argv[++i];
            compareAfter = argv[++i];
        }
        else
        {
            std::cerr << "usage: vork_host_sweep [--filter TEXT] [--jobs N] [--out FILE] [--detail] | --compare BEFORE AFTER\n";
            return 2;
        }
    }

    if (! compareBefore.empty())
        return runCompare (compareBefore, compareAfter);

    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    // A throw-away application folder: no samples, so the runs measure the MIDI alone.
    const auto appFolder = juce::File::createTempFile ("vork-sweep");
    appFolder.createDirectory();
    platform::setAppFolderOverride (appFolder);
    platform::setDocumentsFolderOverride (appFolder.getChildFile ("Documents"));

    const auto result = runSweep (filter, jobs, outPath, detail);

    platform::setAppFolderOverride (std::nullopt);
    platform::setDocumentsFolderOverride (std::nullopt);
    appFolder.deleteRecursively();
    return result;
}
