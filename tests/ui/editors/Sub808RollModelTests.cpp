#include "ui/editors/Sub808RollTestSupport.h"

using namespace dsg;
using namespace dsg::test;

namespace
{
    // A model of two bars holding the notes, and what it published.
    struct Sub808RollModel : ::testing::Test
    {
        Sub808RollModel()
        {
            model.setBars (2);
            model.onNotesPublished = [this] (const std::vector<Sub808NoteEvent>& notes)
            { published.push_back (notes); };
        }

        void load (const std::vector<Sub808NoteEvent>& notes) { model.setNotes (notes); }

        const NoteEvent& note (int index) const { return model.getNotes()[static_cast<size_t> (index)]; }

        Sub808EditModel model;
        std::vector<std::vector<Sub808NoteEvent>> published;
    };

    Sub808LaneSettings settingsWith (int policy, int glide = 120)
    {
        Sub808LaneSettings settings;
        settings.scaleSnapPolicy = policy;
        settings.glideTimeMs = glide;
        return settings;
    }
} // namespace

TEST_F (Sub808RollModel, ScaleSnapTriesTheLowerNeighbourFirst)
{
    struct Case
    {
        int root, scale, pitch, expected;
    };

    const Case cases[] {
        { 0, 0, 64, 63 }, // E in C minor: Eb below is tried before F above
        { 0, 0, 84, 84 }, // C is in the scale
        { 0, 0, 61, 60 },
        { 0, 0, 66, 65 },
        { 0, 0, 71, 70 },
        { 0, 0, 100, 84 }, // clamped into the roll first
        { 0, 0, 10, 24 },
        { 2, 1, 65, 64 }, // F in D major: E
        { 2, 1, 66, 66 },
        { 0, 3, 62, 61 }, // D in C Phrygian: Db
        { 0, 2, 70, 71 }, // Bb in C harmonic minor: A below is not in it, B above is
        { 0, 2, 73, 72 },
    };

    model.toggleScaleLock();

    for (const auto& c : cases)
    {
        model.chooseGuideKeyRoot (c.root);
        model.chooseGuideScale (c.scale);
        EXPECT_EQ (model.snapPitchToScale (c.pitch, false), c.expected) << "root " << c.root << " scale " << c.scale << " pitch " << c.pitch;
        EXPECT_EQ (model.snapPitchToScale (c.pitch, true), juce::jlimit (24, 84, c.pitch));
    }

    model.toggleScaleLock();
    EXPECT_EQ (model.snapPitchToScale (64, false), 64);
}

TEST_F (Sub808RollModel, StartTicksSplitIntoNearestStepAndOffset)
{
    struct Case
    {
        int bars, tick, step, offset;
    };

    const Case cases[] {
        { 1, 0, 0, 0 },
        { 1, 120, 0, 120 },
        { 1, 121, 1, -119 },
        { 1, 360, 1, 120 },
        { 1, 3839, 15, -1 }, // rounds past the last step: the step is clamped, the offset kept
        { 1, 9999, 15, -1 },
        { 1, -5, 0, 0 },
        { 2, 3839, 16, -1 },
    };

    for (const auto& c : cases)
    {
        model.setBars (c.bars);
        NoteEvent placed;
        model.setNoteStartTick (placed, c.tick);
        EXPECT_EQ (placed.step, c.step) << c.tick;
        EXPECT_EQ (placed.microOffset, c.offset) << c.tick;
    }
}

TEST_F (Sub808RollModel, SplitNeedsAStepOnEachSideOfTheSnappedTick)
{
    struct Case
    {
        int snap, step, length, rawTick;
        bool splits;
        int firstLength, secondStep, secondOffset, secondLength;
    };

    const Case cases[] {
        { Sub808EditModel::snapSixteenth, 0, 4, 480, true, 2, 2, 0, 2 },
        { Sub808EditModel::snapSixteenth, 0, 3, 360, false, 0, 0, 0, 0 }, // snaps to 480, the last step
        { Sub808EditModel::snapSixteenth, 0, 2, 240, false, 0, 0, 0, 0 },
        { Sub808EditModel::snapFree, 0, 3, 300, true, 2, 1, 60, 2 },
        { Sub808EditModel::snapEighth, 0, 4, 500, true, 2, 2, 0, 2 },
        { Sub808EditModel::snapEighth, 1, 4, 720, false, 0, 0, 0, 0 }, // snaps to 960, one step before the end
        { Sub808EditModel::snapQuarter, 0, 8, 1000, true, 4, 4, 0, 4 },
        { Sub808EditModel::snapQuarter, 0, 4, 500, false, 0, 0, 0, 0 },
        { Sub808EditModel::snapTriplet, 0, 2, 300, false, 0, 0, 0, 0 },
        { Sub808EditModel::snapTriplet, 0, 3, 300, true, 2, 1, 80, 2 },
    };

    for (const auto& c : cases)
    {
        load ({ note808 (c.step, 40, c.length, 90) });
        setSnap (model, c.snap);

        const auto tick = model.snapTick (c.rawTick, false);
        ASSERT_EQ (model.splitNoteAt (0, tick), c.splits) << "snap " << c.snap << " length " << c.length;

        if (! c.splits)
        {
            EXPECT_EQ (model.getNotes().size(), 1u);
            continue;
        }

        ASSERT_EQ (model.getNotes().size(), 2u);
        EXPECT_EQ (note (0).length, c.firstLength);
        EXPECT_EQ (note (1).step, c.secondStep);
        EXPECT_EQ (note (1).microOffset, c.secondOffset);
        EXPECT_EQ (note (1).length, c.secondLength);
        EXPECT_EQ (note (1).velocity, 90);
        EXPECT_EQ (note (1).pitch, 40);
    }

    EXPECT_TRUE (published.empty()); // the caller reports a split
}

TEST_F (Sub808RollModel, ScaleLockFollowsForceToScaleUntilTheUserPicksIt)
{
    // A new roll holds the default settings ("Force To Scale") with Scale Lock off; the same defaults
    // from the owner change nothing.
    EXPECT_FALSE (model.isScaleLockOn());
    EXPECT_FALSE (model.setLaneSettings (Sub808LaneSettings()));
    EXPECT_FALSE (model.isScaleLockOn());

    struct Step
    {
        Sub808LaneSettings settings;
        bool changes;
        bool lockAfter;
    };

    const Step steps[] {
        { settingsWith (2, 200), true, true }, // another field changed, policy 2
        { settingsWith (1, 200), true, false },
        { settingsWith (0, 200), true, false },
        { settingsWith (0, 200), false, false },
        { settingsWith (2, 5000), true, true },
    };

    for (const auto& step : steps)
    {
        EXPECT_EQ (model.setLaneSettings (step.settings), step.changes);
        EXPECT_EQ (model.isScaleLockOn(), step.lockAfter);
    }

    EXPECT_EQ (model.getLaneSettings().glideTimeMs, 4000);

    // Once the user clicked "Lock", the owner's policy no longer moves it.
    model.toggleScaleLock();
    EXPECT_FALSE (model.isScaleLockOn());
    model.setLaneSettings (settingsWith (1, 80));
    model.setLaneSettings (settingsWith (2, 40));
    EXPECT_FALSE (model.isScaleLockOn());

    // The roll's own menu stores a policy without touching the lock.
    Sub808EditModel fresh;
    fresh.chooseLaneSettings (settingsWith (2, 300));
    EXPECT_FALSE (fresh.isScaleLockOn());
    EXPECT_EQ (fresh.getLaneSettings().glideTimeMs, 300);
}

TEST_F (Sub808RollModel, OwnerScaleReachesTheGuideUntilTheUserPicksOne)
{
    EXPECT_TRUE (model.setLaneScale (14, 5)); // clamped to B and scale 2
    EXPECT_EQ (model.getGuideKeyRoot(), 11);
    EXPECT_EQ (model.getGuideScale(), 2);
    EXPECT_FALSE (model.setLaneScale (11, 2));

    model.chooseGuideScale (3);
    model.setLaneScale (4, 1);
    EXPECT_EQ (model.getLaneKeyRoot(), 4);
    EXPECT_EQ (model.getGuideKeyRoot(), 11);
    EXPECT_EQ (model.getGuideScale(), 3);
}

TEST_F (Sub808RollModel, LinkFlagsToggleTogetherAndIndependently)
{
    load ({ note808 (0, 36), note808 (4, 38), note808 (8, 40) });
    model.setSelection ({ 0, 1 }, 0);
    ASSERT_TRUE (model.setSlide (true));
    model.setSelection ({ 0, 1, 2 }, 0);
    published.clear();

    struct Step
    {
        bool (Sub808EditModel::*toggle)();
        bool NoteEvent::*flag;
        bool expected;
    };

    const Step steps[] {
        { &Sub808EditModel::toggleSlide, &NoteEvent::isSlide, true }, // one lacked it: all get it
        { &Sub808EditModel::toggleSlide, &NoteEvent::isSlide, false }, // all had it: all lose it
        { &Sub808EditModel::toggleLegato, &NoteEvent::isLegato, true },
        { &Sub808EditModel::toggleGlideToNext, &NoteEvent::glideToNext, true },
    };

    for (const auto& step : steps)
    {
        EXPECT_TRUE ((model.*step.toggle)());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (note (i).*step.flag, step.expected);
    }

    // Legato and glide stayed when slide went.
    EXPECT_TRUE (note (0).isLegato);
    EXPECT_FALSE (note (0).isSlide);
    EXPECT_EQ (published.size(), 4u);

    EXPECT_FALSE (model.setGlideToNext (true));
    EXPECT_TRUE (model.clearLinkFlags());
    EXPECT_FALSE (note (1).isLegato || note (1).glideToNext);
    EXPECT_FALSE (model.clearLinkFlags());

    model.deselectAll();
    EXPECT_FALSE (model.toggleSlide());
}

TEST_F (Sub808RollModel, NextNoteSkipsNotesStartingAtTheSameTick)
{
    // Deliberately out of order: the next note is the earliest later start after the note in the list.
    load ({});
    model.replaceNotes ({});
    std::vector<NoteEvent> list;

    for (const auto& [step, offset] : std::vector<std::pair<int, int>> { { 4, 0 }, { 0, 0 }, { 4, 0 }, { 2, 30 }, { 6, -10 }, { 3, 0 }, { 0, 0 } })
    {
        NoteEvent n;
        n.step = step;
        n.microOffset = offset;
        list.push_back (n);
    }

    // Unsorted on purpose (a drag leaves the list so until its release).
    Sub808EditModel unsorted;
    unsorted.setBars (2);
    unsorted.replaceNotes (list);
    ASSERT_EQ (unsorted.getNotes()[0].step, 0);

    const auto all = unsorted.nextNoteIndices();
    for (int i = 0; i < static_cast<int> (list.size()); ++i)
        EXPECT_EQ (all[static_cast<size_t> (i)], unsorted.nextNoteIndex (i)) << i;

    load ({ note808 (0, 36), note808 (0, 40), note808 (3, 36) });
    EXPECT_EQ (model.nextNoteIndex (0), 2);
    EXPECT_EQ (model.nextNoteIndex (1), 2);
    EXPECT_EQ (model.nextNoteIndex (2), -1);
}

TEST_F (Sub808RollModel, MakeLegatoToNextReachesTheNextStart)
{
    load ({ note808 (0, 36), note808 (1, 38, 1, 100, 60), note808 (6, 40) });
    model.setSelection ({ 0, 2 }, 0);

    EXPECT_TRUE (model.makeLegatoToNext());
    EXPECT_EQ (note (0).length, 2); // the next note starts 300 ticks later
    EXPECT_TRUE (note (0).isLegato);
    EXPECT_EQ (note (2).length, 1); // no later note
    EXPECT_FALSE (note (2).isLegato);
    EXPECT_FALSE (model.makeLegatoToNext());
}

TEST_F (Sub808RollModel, SortKeepsTheSelectionAndAnchorOnTheirNotes)
{
    load ({ note808 (0, 36), note808 (2, 40), note808 (4, 38), note808 (4, 38) });
    model.setSelection ({ 3, 0 }, 3);

    ASSERT_TRUE (model.moveSelectionByTicks (3 * 240)); // step 3 and step 7
    EXPECT_EQ (model.getSelectedIndices(), (std::vector<int> { 3, 1 }));
    EXPECT_EQ (model.getAnchorIndex(), 3);
    EXPECT_EQ (note (3).step, 7);
    EXPECT_EQ (note (1).step, 3);
    EXPECT_EQ (note (2).step, 4); // its twin stayed
    ASSERT_EQ (published.size(), 1u);

    // Transposing re-sorts by pitch among notes of one start.
    load ({ note808 (0, 36), note808 (0, 40) });
    model.selectOnly (0);
    EXPECT_TRUE (model.transposeSelection (10));
    EXPECT_EQ (model.getSelectedIndices(), std::vector<int> { 1 });
    EXPECT_EQ (note (1).pitch, 46);
    EXPECT_FALSE (model.transposeSelection (0));
    model.transposeSelection (100);
    EXPECT_EQ (note (1).pitch, 84);
}

TEST_F (Sub808RollModel, RollDivisorsAndDivide)
{
    struct Case
    {
        std::vector<int> lengths;
        std::vector<int> divisors;
    };

    const Case cases[] {
        { { 4, 6 }, { 2 } },
        { { 4, 1 }, {} },
        { { 12 }, { 2, 3, 4, 6, 12 } },
        { { 16, 16 }, { 2, 4, 8, 16 } },
    };

    for (const auto& c : cases)
    {
        std::vector<Sub808NoteEvent> list;
        std::vector<int> selection;
        for (size_t i = 0; i < c.lengths.size(); ++i)
        {
            list.push_back (note808 (static_cast<int> (i) * 16, 36, c.lengths[i]));
            selection.push_back (static_cast<int> (i));
        }

        load (list);
        model.setSelection (selection, 0);
        EXPECT_EQ (model.getRollDivisors(), c.divisors);
    }

    load ({ note808 (0, 36, 4, 80), note808 (8, 40, 4, 90) });
    EXPECT_TRUE (model.getRollDivisors().empty()); // nothing selected
    model.setSelection ({ 0, 1 }, 1);
    EXPECT_FALSE (model.divideSelectedNotes (3));
    ASSERT_TRUE (model.divideSelectedNotes (2));

    ASSERT_EQ (model.getNotes().size(), 4u);
    const int steps[] { 0, 2, 8, 10 };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (note (i).step, steps[i]);
        EXPECT_EQ (note (i).length, 2);
    }

    // The pieces are made from the last selected note back, and selected in that order.
    EXPECT_EQ (model.getSelectedIndices(), (std::vector<int> { 2, 3, 0, 1 }));
    EXPECT_EQ (model.getAnchorIndex(), 1);
    EXPECT_EQ (published.size(), 1u);
}

TEST_F (Sub808RollModel, PasteAndDuplicateLeaveOutNotesPastThePatternEnd)
{
    load ({ note808 (28, 36, 2), note808 (30, 38, 2) });
    model.selectAll();
    ASSERT_TRUE (model.copySelection (false));
    EXPECT_EQ (model.getClipboardStartTick(), 28 * 240);
    EXPECT_EQ (model.getClipboardSpanTicks(), 4 * 240);

    // Duplicating the last four steps of the pattern would start past its end.
    EXPECT_FALSE (model.duplicateSelection());
    EXPECT_EQ (model.getNotes().size(), 2u);

    // Pasted at step 31: the first copy fits on the last step, the second would start past the end
    // and is left out rather than stacked on the first.
    model.setPasteTick (31 * 240);
    ASSERT_TRUE (model.pasteClipboard());
    ASSERT_EQ (model.getNotes().size(), 3u);
    EXPECT_EQ (model.getSelectedIndices(), std::vector<int> { 2 });
    EXPECT_EQ (note (2).step, 31);
    EXPECT_EQ (note (2).pitch, 36);

    // A paste position past the end is clamped to the last tick, which lies on the last step.
    load ({});
    model.setPasteTick (40 * 240);
    ASSERT_TRUE (model.pasteClipboard());
    ASSERT_EQ (model.getNotes().size(), 1u);
    EXPECT_EQ (note (0).step, 31);
    EXPECT_EQ (note (0).microOffset, -1);
}

TEST_F (Sub808RollModel, DuplicatePlacesTheCopyBehindTheSelection)
{
    load ({ note808 (0, 36, 2), note808 (2, 38, 1) });
    model.selectAll();
    ASSERT_TRUE (model.duplicateSelection());

    EXPECT_EQ (model.getPasteTick(), 3 * 240);
    ASSERT_EQ (model.getNotes().size(), 4u);
    EXPECT_EQ (note (2).step, 3);
    EXPECT_EQ (note (3).step, 5);
    EXPECT_EQ (model.getSelectedIndices(), (std::vector<int> { 2, 3 }));
    EXPECT_EQ (published.size(), 1u);

    model.deselectAll();
    EXPECT_FALSE (model.duplicateSelection());
}

TEST_F (Sub808RollModel, CutDeletesAndPublishes)
{
    load ({ note808 (0, 36), note808 (4, 38) });
    model.selectOnly (1);
    ASSERT_TRUE (model.copySelection (true));
    EXPECT_EQ (model.getNotes().size(), 1u);
    EXPECT_EQ (model.getClipboard().size(), 1u);
    ASSERT_EQ (published.size(), 1u);
    EXPECT_EQ (published.back().size(), 1u);
    EXPECT_FALSE (model.deleteSelectedNotes());
    EXPECT_EQ (published.size(), 1u);
}

TEST_F (Sub808RollModel, EraseStrokeRemovesTheSelectionOrTheHitNoteOnce)
{
    load ({ note808 (0, 36), note808 (2, 38), note808 (4, 40), note808 (6, 42) });
    model.setSelection ({ 0, 1, 2 }, 0);

    ASSERT_TRUE (model.eraseNote (1)); // a selected note of three: all three go
    ASSERT_EQ (model.getNotes().size(), 1u);
    EXPECT_EQ (note (0).pitch, 42);

    load ({ note808 (0, 36), note808 (2, 38) });
    model.clearStrokes();
    model.selectOnly (0);
    ASSERT_TRUE (model.eraseNote (1)); // unselected: only it
    EXPECT_EQ (model.getNotes().size(), 1u);
    EXPECT_TRUE (model.getSelectedIndices().empty());

    // One stroke passing twice over the same place erases once.
    load ({ note808 (0, 36), note808 (0, 36) });
    model.clearStrokes();
    EXPECT_TRUE (model.eraseNote (1));
    EXPECT_FALSE (model.eraseNote (0));
    EXPECT_EQ (model.getNotes().size(), 1u);
    EXPECT_TRUE (published.empty()); // the stroke reports at its end
}

TEST_F (Sub808RollModel, NewNotesSnapAndAreNotStacked)
{
    setSnap (model, Sub808EditModel::snapTriplet);
    ASSERT_TRUE (model.addNote (85, 40));
    EXPECT_EQ (note (0).step, 0);
    EXPECT_EQ (note (0).microOffset, 80);
    EXPECT_EQ (note (0).velocity, 100);
    EXPECT_EQ (model.getSelectedIndices(), std::vector<int> { 0 });

    EXPECT_FALSE (model.addNote (80, 40)); // the stroke was here
    model.clearStrokes();
    EXPECT_FALSE (model.addNote (80, 40)); // a note of that pitch starts here

    // Moved by the keyboard, the note is placed again with an offset of -119..120.
    model.selectOnly (0);
    model.moveSelectionByTicks (80);
    EXPECT_EQ (note (0).step, 1);
    EXPECT_EQ (note (0).microOffset, -80);

    model.moveSelectionByTicks (-5000);
    EXPECT_EQ (note (0).step, 0);
    EXPECT_EQ (note (0).microOffset, 0);
}

TEST_F (Sub808RollModel, OwnerNotesEqualToTheRollsKeepTheSelection)
{
    load ({ note808 (0, 40, 1, 100, 60), note808 (0, 36, 1, 100, 90), note808 (2, 38) });
    model.selectOnly (1);

    // The owner's copy sorts by step and pitch: the same notes, in another order.
    auto ownerOrder = toSub808Notes (model.getNotes());
    sortNotes (ownerOrder);
    ASSERT_NE (ownerOrder, toSub808Notes (model.getNotes()));
    EXPECT_FALSE (model.setNotes (ownerOrder));
    EXPECT_EQ (model.getSelectedIndices(), std::vector<int> { 1 });

    ownerOrder[2].velocity = 99;
    EXPECT_TRUE (model.setNotes (ownerOrder));
    EXPECT_TRUE (model.getSelectedIndices().empty());
    EXPECT_EQ (model.getAnchorIndex(), -1);
    EXPECT_TRUE (published.empty());
}

TEST_F (Sub808RollModel, OctaveShiftMovesPitchesAndTheShownOctave)
{
    load ({ note808 (0, 80) });
    model.selectOnly (0);

    EXPECT_TRUE (model.shiftOctave (1));
    EXPECT_EQ (note (0).pitch, 84);
    EXPECT_EQ (model.getOctave(), 4);
    EXPECT_EQ (published.size(), 1u);

    for (int i = 0; i < 10; ++i)
        model.shiftOctave (-1);

    EXPECT_EQ (model.getOctave(), 1);
    EXPECT_EQ (note (0).pitch, 24);
}
