/*
 * Tests the compact grid component on its own, without an editor or a processor. Small projects go
 * in through setProject, and the tests read back the rows it builds, the row and step under a
 * press, its colours, its repaint requests and the painted picture. The pixel positions share one
 * geometry: a 6 px side margin, a 30 px band on top and rows 32 px high, so a change to the
 * component's layout means new numbers in several tests.
 */
#include "ui/UiTestSupport.h"
#include "ui/compact/Vst3GridLiteComponent.h"

#include <gtest/gtest.h>

namespace dsg
{
    namespace
    {
        // A default project of `bars` bars with a few kick and hat notes.
        PatternProject gridProject (int bars)
        {
            // Needs at least two bars for the kick at step 16, which opens the second bar. The
            // hats fall on even steps, and their fourth value climbs from 40 at step 0 to 100 at
            // step 30 in a two-bar project.
            auto project = makeDefaultPatternProject();
            project.settings.bars = bars;

            for (auto& track : project.tracks)
            {
                if (track.type == LaneType::Kick)
                    for (const auto step : { 0, 6, 10, 16 })
                        track.notes.push_back ({ 36, step, 1, 120, 0, false, "anchor" });

                if (track.type == LaneType::HiHat)
                    for (int step = 0; step < bars * 16; step += 2)
                        track.notes.push_back ({ 42, step, 1, 40 + step * 2, step % 4 == 2 ? 30 : 0, false, "support" });
            }

            return project;
        }

        // Gives the first lane of the type in profile order, or an empty string if there is none.
        juce::String laneIdOfType (const PatternProject& project, int type)
        {
            for (const auto& lane : project.runtimeLaneProfile.lanes)
                if (lane.runtimeTrackType == type)
                    return lane.laneId;
            return {};
        }
    } // namespace

    TEST (CompactGridView, PressesPickTheRowAndTheStep)
    {
        Vst3GridLiteComponent grid;
        auto project = gridProject (2);
        grid.setProject (project);
        grid.setSize (652, 400); // inner width 640: 20 px per step over 32 steps

        const auto rows = grid.buildRows();
        // One row per lane, since no lane is hidden here; the cases below index rows by number.
        ASSERT_EQ (rows.size(), project.runtimeLaneProfile.lanes.size());

        struct Case
        {
            int x, y;
            std::optional<int> row;
            int step;
        };

        // Worked for the first case: x is 109, and (109 - 6) / 20 gives step 5, while y 31 is one
        // pixel into row 0. In the second, y is 95, and (95 - 30) / 32 gives row 2. Where no row
        // is expected the step is not compared.
        const Case cases[] = {
            { 6 + 20 * 5 + 3, 31, 0, 5 },
            { 6 + 20 * 5 + 3, 30 + 32 * 2 + 1, 2, 5 },
            { 0, 40, 0, 0 }, // left margin clamps to the first step
            { 651, 40, 0, 31 }, // right margin clamps to the last
            { 50, 29, std::nullopt, 0 }, // the top band
            { 50, 30 + 32 * static_cast<int> (rows.size()), std::nullopt, 0 }, // below the last row
        };

        for (const auto& c : cases)
        {
            // The handlers capture these by reference, so both are set anew in each pass; the
            // lists live only until its end.
            juce::StringArray lanes;
            std::vector<int> steps;
            grid.onLaneClicked = [&lanes] (const juce::String& id)
            { lanes.add (id); };
            grid.onStepClicked = [&steps] (int step)
            { steps.push_back (step); };

            grid.mouseDown (test::mouseAt (grid, c.x, c.y));

            if (c.row.has_value())
            {
                EXPECT_EQ (lanes, juce::StringArray (rows[static_cast<size_t> (*c.row)].laneId)) << c.x << "," << c.y;
                EXPECT_EQ (steps, std::vector<int> { c.step }) << c.x << "," << c.y;
            }
            else
            {
                // A press that misses the rows must report neither a lane nor a step.
                EXPECT_TRUE (lanes.isEmpty() && steps.empty()) << c.x << "," << c.y;
            }
        }

        // Sixteen bars in a narrow view: steps stay 4 px wide, so later ones lie past the edge.
        grid.setProject (gridProject (16));
        // Sixteen bars are 256 steps, which would leave 2.5 px each in 640, below the 4 px
        // minimum. At x 407, (407 - 6) / 4 gives step 100, whereas steps squeezed to fit would
        // give 160.
        ASSERT_TRUE (grid.hitAt ({ 6 + 4 * 100 + 1, 40 }).has_value());
        EXPECT_EQ (grid.hitAt ({ 6 + 4 * 100 + 1, 40 })->step, 100);

        // A view of 36 px or less ignores presses.
        grid.setSize (36, 400);
        EXPECT_FALSE (grid.hitAt ({ 10, 40 }).has_value());
    }

    TEST (CompactGridView, RowsFollowTheOrderAndSkipHiddenLanes)
    {
        Vst3GridLiteComponent grid;
        auto project = gridProject (2);
        const auto kick = laneIdOfType (project, LaneType::Kick);
        const auto snare = laneIdOfType (project, LaneType::Snare);
        const auto ride = laneIdOfType (project, LaneType::Ride);
        // Hidden before setProject, so the grid receives the project with the flag already
        // cleared.
        project.runtimeLaneProfile.findLane (ride)->isVisibleInEditor = false;

        grid.setProject (project);
        // The order holds an unknown id, a repeated one and a hidden lane. The unknown and the
        // hidden one give no row and the repeat gives no second one, so snare and kick lead, and
        // the unlisted lanes follow in profile order from rows[2] on.
        grid.setLaneOrder ({ snare, "custom:unknown", kick, snare, ride });
        const auto rows = grid.buildRows();

        ASSERT_EQ (rows.size(), project.runtimeLaneProfile.lanes.size() - 1);
        EXPECT_EQ (rows[0].laneId, snare);
        EXPECT_EQ (rows[1].laneId, kick);
        EXPECT_EQ (rows[2].laneId, project.runtimeLaneProfile.lanes[0].laneId);
        EXPECT_TRUE (std::none_of (rows.begin(), rows.end(), [&ride] (const GridLiteRow& r)
                                   { return r.laneId == ride; }));
        // For example, eleven rows need 11 * 32 + 36 = 388 px.
        EXPECT_EQ (grid.getPreferredHeight(), static_cast<int> (rows.size()) * 32 + 36);
    }

    TEST (CompactGridView, ColoursFollowRoleAndVelocity)
    {
        struct Case
        {
            int velocity;
            juce::uint8 alpha;
        };

        // Velocities beyond 1 to 127 get the alpha of the nearer end: 0 counts as 1 and 200 as
        // 127. In between it rises evenly: 64 is the middle of the range and 176 the middle of 107
        // and 245.
        for (const auto& c : { Case { 0, 107 }, Case { 1, 107 }, Case { 64, 176 }, Case { 127, 245 }, Case { 200, 245 } })
        {
            NoteEvent note;
            note.velocity = c.velocity;
            EXPECT_EQ (Vst3GridLiteComponent::noteColour (note, false).getAlpha(), c.alpha) << c.velocity;
        }

        // Spaces and capitals in a role must not matter: falling back to the colour of an empty
        // role, checked two lines below, would fail here.
        EXPECT_EQ (Vst3GridLiteComponent::noteRoleColour (" Accent ", false), juce::Colour (0xffa082dc));
        EXPECT_EQ (Vst3GridLiteComponent::noteRoleColour ("support", true), juce::Colour (0xff7ec2ff));
        EXPECT_EQ (Vst3GridLiteComponent::noteRoleColour ({}, false), juce::Colour (0xffcc8448));
        EXPECT_EQ (Vst3GridLiteComponent::laneTypeColour ({ "x", "x", LaneType::HatFX }), juce::Colour (0xff6ab0ec));
        EXPECT_EQ (Vst3GridLiteComponent::laneTypeColour ({ "x", "x", std::nullopt }), juce::Colour (0xff54708c));
    }

    TEST (CompactGridView, SettersRepaintOnlyWhenTheyChangeSomething)
    {
        Vst3GridLiteComponent grid;
        grid.setSize (652, 400);
        // Attached after setSize, so the repaint caused by the first sizing is not counted.
        auto& repaints = test::recordRepaints (grid);

        // These calls match what a new grid already holds. A playhead difference of 0.0005 is too
        // small to count, and the start step -4 must resolve to the current value.
        grid.setPlayheadStep (-1.0f);
        grid.setPlayheadStep (-1.0005f);
        grid.setSelectedLaneId ({});
        grid.setPreviewStartStep (-4);
        grid.setRowHeight (32);
        grid.setPreviewLoopRange (std::nullopt);
        grid.setLaneOrder ({});
        EXPECT_EQ (repaints.count, 0);

        grid.setPlayheadStep (3.5f);
        grid.setPreviewLoopRange (PreviewLoopRange { 0, 960 });
        grid.setPreviewLoopRange (PreviewLoopRange { 0, 960 });
        // The count runs on from zero: one repaint for the playhead and one for the first loop
        // range, none for the identical second one.
        EXPECT_EQ (repaints.count, 2);

        // Row heights are held between 22 and 80, so 10 becomes 22 and 100 becomes 80.
        grid.setRowHeight (10);
        EXPECT_EQ (grid.getRowHeight(), 22);
        grid.setRowHeight (100);
        EXPECT_EQ (grid.getRowHeight(), 80);
    }

    TEST (CompactGridView, PaintsNotesLoopMarkerAndPlayhead)
    {
        Vst3GridLiteComponent grid;
        auto project = gridProject (2);
        grid.setProject (project);
        grid.setSelectedLaneId (laneIdOfType (project, LaneType::Kick));
        // The range is given in units of 240 per step, so this loop covers steps 16 to 24.
        grid.setPreviewLoopRange (PreviewLoopRange { 16 * 240, 24 * 240 });
        grid.setPreviewStartStep (4);
        grid.setPlayheadStep (12.0f);
        grid.setSize (652, 420);

        const auto image = test::renderSnapshot (grid, "compact_grid_view");
        const auto rows = grid.buildRows();
        // Looks the row up by lane id, so the pixel checks do not depend on where the kick stands
        // in the profile. The result is a row index, used to find the vertical middle of that row.
        const auto kickRow = static_cast<int> (std::find_if (rows.begin(), rows.end(), [&] (const GridLiteRow& r)
                                                             { return r.laneId == grid.getSelectedLaneId(); })
                                               - rows.begin());
        const auto kickMiddle = 30 + kickRow * 32 + 16;

        // A kick note at step 6 (an anchor, at full velocity, in the selected row) ...
        EXPECT_TRUE (test::pixelNear (image, 6 + 6 * 20 + 10, kickMiddle, juce::Colour (0xffffd484), 40));
        // ... and none at step 8 of the same row.
        EXPECT_FALSE (test::pixelNear (image, 6 + 8 * 20 + 10, kickMiddle, juce::Colour (0xffffd484), 40));
        // The playhead at step 12 and the background outside the panel.
        EXPECT_TRUE (test::pixelNear (image, 6 + 12 * 20, 20, juce::Colour (0xff66d2ff), 30));
        // x 2 lies inside the 6 px side margin, where no step is drawn, so a much tighter
        // tolerance is possible than for the notes.
        EXPECT_TRUE (test::pixelNear (image, 2, 200, juce::Colour (0xff0c0d10), 4));
    }
} // namespace dsg
