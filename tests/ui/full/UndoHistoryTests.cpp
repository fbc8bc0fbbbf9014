#include "generation/PassTestHelpers.h"
#include "model/CustomLanes.h"
#include "ui/UiTestSupport.h"
#include "ui/full/EditHistory.h"

#include <gtest/gtest.h>

namespace dsg
{
    namespace
    {
        // A history over a plain project that stands in for the processor's.
        struct UndoHistory : ::testing::Test
        {
            PatternProject live = makeDefaultPatternProject();
            EditHistory history { [this]
                                  { return live; },
                                  [this] (const PatternProject& p)
                                  {
                                      live = p;
                                      return live;
                                  } };

            // One edit through the funnel: before, change, after.
            void edit (int startStep)
            {
                const auto before = live;
                live.previewStartStep = startStep;
                history.recordProjectEdit (before, live);
            }

            void pump() { test::pumpMessages (20); }
        };
    } // namespace

    TEST_F (UndoHistory, BurstOfOneLoopTurnIsOneStep)
    {
        edit (1);
        edit (2);
        edit (3);
        EXPECT_TRUE (history.isCommitScheduled());
        pump();
        EXPECT_EQ (history.getUndoCount(), 1u);

        ASSERT_TRUE (history.performUndo());
        EXPECT_EQ (live.previewStartStep, 0);
        ASSERT_TRUE (history.performRedo());
        EXPECT_EQ (live.previewStartStep, 3);

        // A burst that returns to where it started leaves no step, and keeps redo.
        history.performUndo();
        edit (5);
        edit (0);
        pump();
        EXPECT_EQ (history.getUndoCount(), 0u);
        EXPECT_EQ (history.getRedoCount(), 1u);
    }

    TEST_F (UndoHistory, KeepsTheNewest128Steps)
    {
        for (int i = 1; i <= 129; ++i)
        {
            edit (i);
            history.commitPendingUndoStep();
        }

        EXPECT_EQ (history.getUndoCount(), 128u);

        while (history.performUndo())
        {
        }

        EXPECT_EQ (live.previewStartStep, 1); // the first state is out of reach
        EXPECT_FALSE (history.performUndo());
        EXPECT_EQ (history.getRedoCount(), 128u);
    }

    TEST_F (UndoHistory, FlushesThePendingStepAndNewStepEmptiesRedo)
    {
        edit (4);
        ASSERT_TRUE (history.performUndo()); // before the posted commit ran
        EXPECT_EQ (live.previewStartStep, 0);
        EXPECT_EQ (history.getRedoCount(), 1u);

        edit (6);
        pump();
        EXPECT_EQ (history.getRedoCount(), 0u);
        EXPECT_FALSE (history.performRedo());
    }

    TEST_F (UndoHistory, IgnoresGenerationCounterAndNoteOrder)
    {
        auto before = live;
        live.generationCounter += 5;
        history.recordProjectEdit (before, live);

        // The same notes in another order store the same project.
        auto& notes = live.tracks.front().notes;
        notes = { testing::note (4), testing::note (4, 36, 90), testing::note (0, 38) };
        before = live;
        std::reverse (notes.begin(), notes.end());
        history.recordProjectEdit (before, live);
        pump();
        EXPECT_EQ (history.getUndoCount(), 0u);

        EXPECT_FALSE (projectsAreEquivalent (before, makeDefaultPatternProject()));
    }

    // What the lane list shows of a project: its lanes and their order, and every track value but the
    // notes (which change on every groove-control move and must not rebuild the rows).
    TEST (FullEditorLaneRowsDiffer, OnLanesOrderAndTrackValuesButNotOnNotes)
    {
        const auto base = makeDefaultPatternProject();
        const auto& firstId = base.tracks.front().laneId;

        struct Case
        {
            const char* change;
            std::function<void (PatternProject&)> apply;
            bool differs;
        };

        const Case cases[] = {
            { "nothing", [] (PatternProject&) {}, false },
            { "notes", [] (PatternProject& p)
              {
                  p.tracks.front().notes = { testing::note (3) };
                  p.tracks.front().baseNotes = p.tracks.front().notes;
                  p.tracks.back().sub808Notes.push_back ({});
                  p.generationCounter += 1;
                  p.previewStartStep = 5;
              },
              false },
            { "sample", [] (PatternProject& p)
              { p.tracks.front().selectedSampleName = "EE_Hat_Cl_Bs"; },
              true },
            { "name", [&firstId] (PatternProject& p)
              { p.renameLane (firstId, "Hats"); },
              true },
            { "one more lane", [] (PatternProject& p)
              { p.addLane (makeCustomLaneEntry (p, "Shaker")); },
              true },
            { "lane order", [] (PatternProject& p)
              { std::reverse (p.runtimeLaneOrder.begin(), p.runtimeLaneOrder.end()); },
              true },
            { "mute", [] (PatternProject& p)
              { p.tracks.front().muted = true; },
              true },
        };

        for (const auto& c : cases)
        {
            auto changed = base;
            c.apply (changed);
            EXPECT_EQ (laneRowsDiffer (base, changed), c.differs) << c.change;
        }
    }

    TEST_F (UndoHistory, GestureIsOneStepAndReconcileRecordsOutsideChanges)
    {
        edit (2); // pending: the gesture's begin commits it first
        history.beginEditGesture();
        EXPECT_EQ (history.getUndoCount(), 1u);
        live.previewStartStep = 7;
        live.previewStartStep = 9;
        history.endEditGesture();
        history.endEditGesture(); // an end without a begin does nothing
        pump();
        EXPECT_EQ (history.getUndoCount(), 2u);

        // A change that passed no funnel becomes a step at the timer's reconciliation.
        const auto baseline = *history.getCurrentProject();
        live.selectedTrackIndex = 2;
        EXPECT_TRUE (history.reconcile (baseline, live));
        EXPECT_FALSE (history.reconcile (live, live));
        pump();
        EXPECT_EQ (history.getUndoCount(), 3u);
    }

    TEST (UndoHistoryLifetime, PostedCommitAfterTheHistoryIsGoneDoesNothing)
    {
        auto live = makeDefaultPatternProject();
        {
            EditHistory history ([&]
                                 { return live; },
                                 [&] (const PatternProject& p)
                                 { return live = p; });
            auto after = live;
            after.previewStartStep = 3;
            history.recordProjectEdit (live, after);
        }
        test::pumpMessages (20);
        SUCCEED();
    }
} // namespace dsg
