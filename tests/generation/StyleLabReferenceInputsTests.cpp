/*
 * Feeds hand-written reference metadata to the readers of kick and hat notes and checks the ticks,
 * steps, slots and rolls they derive. The helpers nest: hits become a note list, then a track
 * entry, then a metadata file in a temporary library, and the record loaded from that text goes to
 * the reader under test. The project readers open the file at the record's metadataJsonPath again,
 * so the library must outlive the record's use, and a test can swap the path to change what is
 * read. A bar is 3840 ticks, a step 240 and a slot 120.
 */
#include "library/StyleLabTestSupport.h"

#include "generation/ReferenceNoteInputs.h"

using namespace dsg;
using stylelabtest::TemporaryLibrary;

namespace
{
    struct Hit
    {
        int tick, velocity;
    };

    // Writes absolute startTick values and no step, so the ticks a test gives are the ones the
    // reader sees. An empty list gives "[]", a lane without notes.
    juce::String notesJson (std::initializer_list<Hit> hits)
    {
        juce::StringArray notes;

        for (const auto& h : hits)
            notes.add ("{\"startTick\": " + juce::String (h.tick) + ", \"velocity\": " + juce::String (h.velocity) + "}");

        return "[" + notes.joinIntoString (", ") + "]";
    }

    juce::String trackJson (const juce::String& type, std::initializer_list<Hit> hits)
    {
        return "{\"trackType\": \"" + type + "\", \"laneParams\": {\"notes\": " + notesJson (hits) + "}}";
    }

    // A reference of `bars` bars whose referenceProject holds the given track entries.
    StyleLabReferenceRecord reference (const TemporaryLibrary& library, const juce::String& name, const juce::String& genre, int bars, const juce::StringArray& tracks)
    {
        const auto text = "{\"genre\": \"" + genre + "\", \"bars\": " + juce::String (bars)
                          + ", \"runtimeLaneOrder\": [], \"laneLayout\": [], \"referenceProject\": {\"tracks\": [" + tracks.joinIntoString (", ") + "]}}";
        // The name becomes the folder under G/S, so two references in one library need different
        // names to keep separate metadata files.
        const auto folder = library.writeMetadata ("G", "S", name, text);
        juce::String error;
        auto record = loadReferenceMetadataFile (text, folder, &error);
        EXPECT_TRUE (record.has_value()) << error;
        return *record;
    }

    std::vector<ReferenceNote> laneNotes (const juce::String& tracksJson, std::vector<int> types)
    {
        return readReferenceLaneNotes (juce::JSON::parse (tracksJson), types);
    }
} // namespace

TEST (StyleLabReferenceInputs, LaneNotesTakeTicksVelocitiesAndTheLoudestPerTick)
{
    // The notes with step 4 show how a tick is found: 4 x 240 - 30 = 930 for the first, while the
    // startTick of 1000 in the second wins over its step. The second track counts because
    // runtimeTrackType is read too and its blanks are trimmed.
    const auto notes = laneNotes ("[{\"trackType\": \"HiHat\", \"laneParams\": {\"notes\": ["
                                  "{\"step\": 4, \"microOffsetTicks\": -30, \"velocity\": 70},"
                                  "{\"step\": 4, \"startTick\": 1000},"
                                  "{\"startTick\": 930, \"velocity\": 110},"
                                  "{\"startTick\": -50, \"velocity\": 500}, 7]}},"
                                  "{\"runtimeTrackType\": \" HiHat \", \"laneParams\": {\"notes\": [{\"step\": 1, \"velocity\": 0}]}},"
                                  "{\"trackType\": \"hihat\", \"laneParams\": {\"notes\": [{\"step\": 2}]}},"
                                  "{\"trackType\": \"HiHat\", \"laneParams\": 5}, 3]",
                                  { LaneType::HiHat });

    // Five notes are read and two share tick 930, which leaves four. The track named hihat would
    // add tick 480, so the type match heeds case; the bare 7 and 3 and the laneParams of 5 are
    // passed over.
    ASSERT_EQ (notes.size(), 4u);
    EXPECT_EQ (notes[0].tick, 0); // clamped from -50
    EXPECT_EQ (notes[0].velocity, 127);
    EXPECT_EQ (notes[1].tick, 240);
    EXPECT_EQ (notes[1].velocity, 1);
    EXPECT_EQ (notes[2].tick, 930); // the louder of the two notes on 930
    EXPECT_EQ (notes[2].velocity, 110);
    EXPECT_EQ (notes[3].tick, 1000);
    // This note has no velocity, and 96 is the default.
    EXPECT_EQ (notes[3].velocity, 96);

    EXPECT_EQ (laneNotes ("[" + trackJson ("GhostKick", { { 5, 90 } }) + "," + trackJson ("Kick", { { 9, 80 } }) + "]", { LaneType::Kick, LaneType::GhostKick }).size(), 2u);
}

TEST (StyleLabReferenceInputs, ProjectTracksNeedAReadableReferenceProject)
{
    TemporaryLibrary library;
    auto record = reference (library, "r", "Rap", 0, { trackJson ("Kick", { { 9000, 100 } }) });
    const auto notes = readReferenceProjectTracks (record);
    EXPECT_TRUE (notes.valid);
    // 9000 / 3840 = 2.34, so the note lies in the third bar.
    EXPECT_EQ (notes.barCount, 3); // from the last note when the record has no bars

    record.bars = 1000;
    EXPECT_EQ (readReferenceProjectTracks (record).barCount, maxReferenceBars);

    // The record in memory is still complete; the reader fails because it goes back to the file.
    record.metadataJsonPath = library.folder.getChildFile ("missing.json");
    EXPECT_FALSE (readReferenceProjectTracks (record).valid);

    const auto bare = library.writeMetadata ("G", "S", "bare", "{\"referenceProject\": {\"tracks\": {}}}");
    record.metadataJsonPath = bare.getChildFile ("metadata.json");
    EXPECT_FALSE (readReferenceProjectTracks (record).valid);
}

TEST (StyleLabReferenceInputs, KickStepsPerBar)
{
    TemporaryLibrary library;
    const auto record = reference (library, "k", "Rap", 2, { trackJson ("Kick", { { 0, 100 }, { 9000, 90 }, { 3720, 80 }, { 20000, 70 }, { 3840 + 1320, 60 }, { 10, 120 } }) });
    const auto input = buildKickReferenceInput (record);

    ASSERT_TRUE (input.valid);
    ASSERT_EQ (input.barCount, 2);
    ASSERT_EQ (input.bars[0].hits.size(), 2u);
    EXPECT_EQ (input.bars[0].hits[0].step, 0);
    EXPECT_EQ (input.bars[0].hits[0].velocity, 120); // ticks 0 and 10 share step 0: the louder stays
    EXPECT_EQ (input.bars[0].hits[1].step, 15); // 3720 / 240 = 15.5 rounds to 16, kept at 15

    // Ticks past the last bar go to the last bar: 9000 at step 6 (1320 / 240 = 5.5 rounds up), louder
    // than tick 5160 on the same step; 20000 at step 3 (800 / 240).
    const auto& last = input.bars[1].hits;
    // Just the bar index is clamped; the place in the bar is the remainder by 3840, so 20000 - 5 x
    // 3840 = 800. Hits are ordered by step, which puts 20000 before 9000.
    ASSERT_EQ (last.size(), 2u);
    EXPECT_EQ (last[0].step, 3);
    EXPECT_EQ (last[1].step, 6);
    EXPECT_EQ (last[1].velocity, 90);

    EXPECT_FALSE (buildKickReferenceInput (reference (library, "h", "Rap", 2, { trackJson ("HiHat", { { 0, 100 } }) })).valid);
}

TEST (StyleLabReferenceInputs, HatBarsSortHatsIntoGridAndOffGridSlots)
{
    TemporaryLibrary library;
    const auto record = reference (library, "hats", "Rap", 4, { trackJson ("HiHat", { { 1230, 60 }, { 990, 60 }, { 2880, 120 }, { 3840 + 360, 80 }, { 7680, 90 } }), trackJson ("Snare", { { 3000, 100 } }) });
    const auto input = buildHatReferenceInput (record);
    ASSERT_TRUE (input.valid);
    ASSERT_EQ (input.bars.size(), 4u);

    // Bar 0: 1230 is 30 ticks after step 5, quiet and away from kicks: slot 10 off the grid. 990 is 30
    // ticks after step 4, on an eighth: step 4. 2880 is at the bar's end and 120 ticks before a snare.
    const auto& b0 = input.bars[0];
    EXPECT_EQ (b0.offGridSlots, (std::vector<int> { 10 }));
    EXPECT_EQ (b0.gridSteps, (std::vector<int> { 4, 12 }));
    EXPECT_EQ (b0.anchorSlots, (std::vector<int> { 24 }));
    EXPECT_EQ (b0.preSnareSlots, (std::vector<int> { 24 }));
    EXPECT_FALSE (b0.hasDownbeatHat);

    // Bar 1: its only hat 120 ticks off the grid at tick 360: slot 3 off the grid, step 2 by the first-hat rule.
    EXPECT_EQ (input.bars[1].offGridSlots, (std::vector<int> { 3 }));
    EXPECT_EQ (input.bars[1].gridSteps, (std::vector<int> { 2 }));

    // Bar 2: a hat on its downbeat.
    EXPECT_TRUE (input.bars[2].hasDownbeatHat);
    EXPECT_EQ (input.bars[2].gridSteps, (std::vector<int> { 0 }));
    EXPECT_EQ (input.bars[2].anchorSlots, (std::vector<int> { 0 }));
    // A bar without hats keeps its place in the list, so an index into bars stays a bar number.
    EXPECT_TRUE (input.bars[3].notes.empty());
}

TEST (StyleLabReferenceInputs, RollsAndTripletRolls)
{
    TemporaryLibrary library;
    // Hats join a roll when the gaps are short and at least three follow one another; the pair at
    // 3000 and 3100 falls short of that.
    const auto record = reference (library, "rolls", "Rap", 2, { trackJson ("HiHat", { { 480, 90 }, { 640, 90 }, { 800, 90 }, // 160 apart: triplet
                                                                                       { 1920, 90 },
                                                                                       { 2040, 90 },
                                                                                       { 2160, 90 },
                                                                                       { 2280, 90 }, // 120 apart
                                                                                       { 3000, 90 },
                                                                                       { 3100, 90 }, // two hats: no roll
                                                                                       { 9000, 90 },
                                                                                       { 9100, 90 },
                                                                                       { 9200, 90 } }) }); // after the last bar
    const auto input = buildHatReferenceInput (record);

    ASSERT_EQ (input.rolls.size(), 3u);
    EXPECT_TRUE (input.rolls[0].triplet);
    EXPECT_EQ (input.rolls[0].noteCount, 3);
    EXPECT_EQ (input.rolls[0].startSlot, 4);
    // Slots are cut down, not rounded: 800 / 120 = 6.67 gives 6.
    EXPECT_EQ (input.rolls[0].endSlot, 6);
    EXPECT_FALSE (input.rolls[1].triplet);
    EXPECT_EQ (input.rolls[1].noteCount, 4);
    // Unlike a kick past the end, a roll is not moved into the last of the record's 2 bars: 9000 /
    // 3840 gives index 2.
    EXPECT_EQ (input.rolls[2].bar, 2);
    ASSERT_EQ (input.tripletRolls.size(), 1u);

    // A roll spans its slots in its bar's off-grid slots.
    const auto& slots = input.bars[0].offGridSlots;
    for (const auto s : { 4, 5, 6, 16, 17, 18, 19 })
        EXPECT_TRUE (std::find (slots.begin(), slots.end(), s) != slots.end()) << s;
}

TEST (StyleLabReferenceInputs, InputStatusSaysWhyNoReferenceWasUsable)
{
    TemporaryLibrary library;
    const auto noHats = reference (library, "a", "Rap", 2, { trackJson ("Kick", { { 0, 100 } }) });
    auto unreadable1 = noHats;
    unreadable1.metadataJsonPath = library.writeMetadata ("G", "S", "b", "{\"runtimeLaneOrder\": []}").getChildFile ("metadata.json");
    auto unreadable2 = unreadable1;

    auto status = checkReferenceInput ({ noHats, unreadable1, unreadable2 }, 0);
    EXPECT_EQ (status.selectedCount, 3);
    EXPECT_EQ (status.usableCount, 0);
    // Two of the three could not be read, and that larger group picks code 6; with the shares
    // swapped below, the two without hats pick code 3. The message names both groups.
    EXPECT_EQ (status.code, 6);
    EXPECT_EQ (status.message, "2/3 selected refs could not be parsed into hat input. 1/3 selected refs had no hat lane note data in referenceProject.tracks[].laneParams.notes.");

    status = checkReferenceInput ({ noHats, noHats, unreadable1 }, 0);
    EXPECT_EQ (status.code, 3);

    // A usable count of 1 is enough to give code 0 and an empty message, even though neither of
    // these records has hats.
    status = checkReferenceInput ({ noHats, unreadable1 }, 1);
    EXPECT_EQ (status.code, 0);
    EXPECT_EQ (status.usableCount, 1);
    EXPECT_EQ (status.message, "");
}

TEST (StyleLabReferenceInputs, DrillHatRhythm)
{
    TemporaryLibrary library;

    // Four bars, all hats in the first: the three empty bars push the gap intent to its top.
    const auto drill = reference (library, "d", "drill", 4, { trackJson ("HiHat", { { 0, 80 }, { 160, 110 }, { 320, 80 }, { 480, 110 }, { 1920, 90 } }) });
    const auto rhythm = analyseDrillHatRhythm (drill);
    ASSERT_TRUE (rhythm.valid);
    EXPECT_FLOAT_EQ (rhythm.gapIntent, 1.0f);
    EXPECT_FLOAT_EQ (rhythm.triplet, 1.0f); // every short gap is 160 ticks
    EXPECT_FLOAT_EQ (rhythm.rollLength, 0.5f); // one run of 4: (4 - 2) x 0.25
    EXPECT_FLOAT_EQ (rhythm.burst, 1.0f / 4.0f / 1.6f);
    EXPECT_FLOAT_EQ (rhythm.accentAlternation, 1.0f); // the two middle hats alternate
    EXPECT_GT (rhythm.densityVariation, 0.0f);

    // The copy differs in genre alone and still points at the same file, so it is the record's
    // genre that rules it out. The match ignores case, since drill is written small above.
    auto rap = drill;
    rap.genre = "Rap";
    EXPECT_FALSE (analyseDrillHatRhythm (rap).valid);

    // The Rap record is left out together with its weight of 1.0: dividing by the remaining 0.65
    // gives back the Drill value unchanged.
    const auto blended = analyseDrillReferenceHats ({ rap, drill }, { 1.0f, 0.65f });
    EXPECT_TRUE (blended.valid);
    EXPECT_FLOAT_EQ (blended.gapIntent, rhythm.gapIntent);
    EXPECT_FALSE (analyseDrillReferenceHats ({ drill }, {}).valid);
}

TEST (StyleLabReferenceInputs, ProximityAndVariation)
{
    // The score goes by the distance to the nearest kick: 120 ticks give 1.0, 240 give 0.72, 480
    // give 0.44 and one tick more gives 0. In the second check the kick at 1240 counts, not the
    // one 500 ticks away.
    EXPECT_DOUBLE_EQ (kickProximity (1000, { 1120 }), 1.0);
    EXPECT_DOUBLE_EQ (kickProximity (1000, { 1240, 500 }), 0.72);
    EXPECT_DOUBLE_EQ (kickProximity (1000, { 1480 }), 0.44);
    EXPECT_DOUBLE_EQ (kickProximity (1000, { 1481 }), 0.0);
    EXPECT_DOUBLE_EQ (kickProximity (1000, {}), 0.0);

    EXPECT_FLOAT_EQ (variationCoefficient ({}, 3.0f), 0.0f);
    EXPECT_FLOAT_EQ (variationCoefficient ({ 4.0f, 4.0f }, 3.0f), 0.0f);
    // The mean of 0 and 2 is 1 and the deviation is taken over both values, sqrt ((1 + 1) / 2) =
    // 1. The mean lies below the floor, so the floor divides.
    EXPECT_FLOAT_EQ (variationCoefficient ({ 0.0f, 2.0f }, 3.0f), 1.0f / 3.0f); // sd 1 over the floor 3
}
