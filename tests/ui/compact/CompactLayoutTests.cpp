/*
 * Fixes the geometry, lane order and analysis texts of the compact editor by calling free
 * functions, so no component is created. Window size, header density and two stored splitter
 * positions go in; rectangles and the corrected positions come out. The drag functions turn a
 * coordinate into those same positions under the same limits. The order tests merge a project's
 * lanes with the editor's own order, and the text tests compare strings, so rounding and wording
 * are fixed too.
 */
#include "ui/compact/CompactEditorLayout.h"

#include <gtest/gtest.h>

namespace dsg::compact_editor
{
    namespace
    {
        using R = juce::Rectangle<int>;
        using Ids = std::vector<juce::String>;

        RuntimeLaneLayoutEntry lane (const juce::String& id, bool visible = true)
        {
            RuntimeLaneLayoutEntry entry;
            entry.laneId = id;
            entry.laneName = id;
            entry.isVisibleInEditor = visible;
            return entry;
        }

        PatternProject projectWithLanes (std::initializer_list<const char*> ids, Ids order = {})
        {
            PatternProject project;
            for (const auto* id : ids)
                project.runtimeLaneProfile.lanes.push_back (lane (id));
            project.runtimeLaneOrder = std::move (order);
            return project;
        }
    } // namespace

    TEST (CompactLayout, AreasAtTheDefaultAndTheMinimumSize)
    {
        struct Case
        {
            int width, height;
            R header, viewport, columnSplitter, rowSplitter, analysis, sound;
        };

        // The numbers follow from 12 px margins and an 8 px gap after each 10 px splitter. At 1460
        // x 860 the viewport starts at 12 + 114 + 10 = 136, the row splitter at 136 + 320 = 456
        // and the analysis panel at 456 + 10 + 8 = 474, which leaves 860 - 12 - 474 = 374 px of
        // height. The smaller window shortens both lower panels but narrows just the sound module.
        const Case cases[] = {
            { 1460, 860, { 12, 12, 1436, 114 }, { 12, 136, 1436, 320 }, { 772, 136, 10, 712 }, { 12, 456, 1436, 10 }, { 12, 474, 760, 374 }, { 790, 474, 658, 374 } },
            { 1180, 720, { 12, 12, 1156, 114 }, { 12, 136, 1156, 320 }, { 772, 136, 10, 572 }, { 12, 456, 1156, 10 }, { 12, 474, 760, 234 }, { 790, 474, 378, 234 } },
        };

        for (const auto& c : cases)
        {
            const auto layout = computeCompactLayout (c.width, c.height, 1, defaultLeftColumnWidth, defaultUpperAreaHeight);
            EXPECT_EQ (layout.header, c.header) << c.width;
            EXPECT_EQ (layout.laneViewport, c.viewport) << c.width;
            EXPECT_EQ (layout.columnSplitter, c.columnSplitter) << c.width;
            EXPECT_EQ (layout.columnDividerLine, R (c.columnSplitter.getX() + 4, c.columnSplitter.getY(), 2, c.columnSplitter.getHeight()));
            EXPECT_EQ (layout.rowSplitter, c.rowSplitter) << c.width;
            EXPECT_EQ (layout.rowDividerLine, R (12, c.rowSplitter.getY() + 4, c.rowSplitter.getWidth(), 2));
            EXPECT_EQ (layout.analysisPanel, c.analysis) << c.width;
            EXPECT_EQ (layout.soundModule, c.sound) << c.width;
        }
    }

    TEST (CompactLayout, HeaderDensityAndStoredSizesAreClampedPerLayout)
    {
        EXPECT_EQ (computeCompactLayout (1460, 860, 0, 760, 320).header.getHeight(), 128);
        EXPECT_EQ (computeCompactLayout (1460, 860, 2, 760, 320).header.getHeight(), 58);

        // Stored values outside what the size allows are clamped and reported back.
        const auto wide = computeCompactLayout (1460, 860, 1, 5000, 5000);
        // 1058 is what remains of 1436 px after the splitter, the gap and the sound module's least
        // width: 1436 - 10 - 8 - 360. Likewise 464 leaves the analysis panel its least height of
        // 230.
        EXPECT_EQ (wide.leftColumnWidth, 1058);
        EXPECT_EQ (wide.upperAreaHeight, 464);
        EXPECT_EQ (wide.soundModule.getWidth(), 360);
        EXPECT_EQ (wide.analysisPanel.getHeight(), 230);

        const auto narrow = computeCompactLayout (1460, 860, 1, 100, 100);
        EXPECT_EQ (narrow.leftColumnWidth, 520);
        EXPECT_EQ (narrow.upperAreaHeight, 250);

        // A degenerate size gives no negative rectangle.
        const auto tiny = computeCompactLayout (10, 10, 1, 760, 320);
        // The two 12 px margins alone exceed this window, so plain subtraction would give 10 - 24
        // = -14.
        EXPECT_GE (tiny.header.getHeight(), 0);
        EXPECT_GE (tiny.laneViewport.getWidth(), 0);
    }

    TEST (CompactLayout, SplitterDragsStopAtTheirLimits)
    {
        struct Case
        {
            int x;
            int expected;
        };

        for (const auto& c : { Case { 0, 520 }, Case { 700, 688 }, Case { 5000, 1058 } })
            EXPECT_EQ (leftColumnWidthForDrag (c.x, 1460), c.expected) << c.x;

        // The lane area starts 136 px down (header 114 + gap 10 + margin 12) in the compact density.
        for (const auto& c : { Case { 0, 250 }, Case { 136 + 300, 300 }, Case { 5000, 464 } })
            EXPECT_EQ (upperAreaHeightForDrag (c.x, 860, 1), c.expected) << c.x;

        // Density 0 has a 128 px header, so the lane area starts at 12 + 128 + 10 = 150. The
        // compact offset of 136 would give 314 here.
        EXPECT_EQ (upperAreaHeightForDrag (150 + 300, 860, 0), 300);
    }

    TEST (CompactLayout, LaneAreaKeepsTheGridAtLeast300Wide)
    {
        // List, grid and container share the larger content height, 388 against 376. The grid
        // starts 8 px after the list and takes the rest of the width: 1420 - 768 = 652.
        const auto normal = computeLaneAreaLayout (1420, 760, 24 + 11 * 32, 11 * 32 + 36);
        EXPECT_EQ (normal.laneList, R (0, 0, 760, 388));
        EXPECT_EQ (normal.gridView, R (768, 0, 652, 388));
        EXPECT_EQ (normal.containerWidth, 1420);
        EXPECT_EQ (normal.containerHeight, 388);

        // Only 900 - 768 = 132 px would be left, so the grid is raised to 300 and reaches past the
        // given width.
        const auto cramped = computeLaneAreaLayout (900, 760, 100, 50);
        EXPECT_EQ (cramped.gridView.getWidth(), 300);
        EXPECT_EQ (cramped.containerHeight, 100);
    }

    //==============================================================================
    TEST (CompactLaneOrder, DisplayOrderAndReconciliation)
    {
        // The project order puts d before c, against the layout, so the results show which source
        // ranks added lanes: after b and a, reconciliation appends d, c and not c, d.
        const auto project = projectWithLanes ({ "a", "b", "c", "d" }, { "d", "c" });
        const auto& layout = project.runtimeLaneProfile.lanes;

        // Unknown ids and repeats are dropped, then the lanes not named follow in layout order: x
        // and the second c vanish, b and d are appended.
        EXPECT_EQ (buildDisplayLaneOrder (layout, { "c", "x", "a", "c" }), (Ids { "c", "a", "b", "d" }));
        EXPECT_EQ (buildDisplayLaneOrder (layout, {}), (Ids { "a", "b", "c", "d" }));

        // First refresh: the project's own order, then the layout's rest.
        EXPECT_EQ (reconcileLaneOrder ({}, project), (Ids { "d", "c", "a", "b" }));
        // The editor's order wins; lanes gone from the layout drop out; new ones come at the end.
        EXPECT_EQ (reconcileLaneOrder ({ "b", "gone", "a" }, project), (Ids { "b", "a", "d", "c" }));
    }

    TEST (CompactLaneOrder, MovingStopsAtTheEnds)
    {
        // One vector runs through all the calls, so a rejected move has to leave it as it was for
        // the later results to hold.
        Ids order { "a", "b", "c" };
        EXPECT_FALSE (moveLaneInOrder (order, "a", -1));
        EXPECT_FALSE (moveLaneInOrder (order, "c", 1));
        EXPECT_FALSE (moveLaneInOrder (order, "x", 1));
        EXPECT_TRUE (moveLaneInOrder (order, "a", 1));
        EXPECT_EQ (order, (Ids { "b", "a", "c" }));
        EXPECT_TRUE (moveLaneInOrder (order, "c", -1));
        EXPECT_EQ (order, (Ids { "b", "c", "a" }));
    }

    //==============================================================================
    TEST (CompactAnalysisTexts, SummaryDetailsAndPeakOnset)
    {
        StepEnergyAnalysis analysis;
        analysis.bpm = 92.0;
        analysis.bpmReliable = true;
        analysis.bars = 4;
        analysis.boundaries = { 1, 2, 3 };
        // Energy and onset are printed as averages: (0.2 + 0.6) / 2 = 0.40 and 0.6 / 3 = 0.20. The
        // density part prints a number of bars, not the 0.5 mean.
        analysis.energy = { 0.2f, 0.6f };
        analysis.onset = { 0.1f, 0.2f, 0.3f };
        analysis.barDensity = { 0.5f, 0.5f, 0.5f, 0.5f };
        analysis.dense = true;
        analysis.loopLike = true;

        EXPECT_EQ (analysisResultSummary (analysis), "BPM 92.0 (reliable) | bars 4 | boundaries 3");
        EXPECT_EQ (analysisDetailsText (analysis), "Energy 0.40 | onset 0.20 | density bars 4\nFlags: sparse=no dense=yes transientRich=no loopLike=yes");

        analysis.bpm = 87.26;
        analysis.bpmReliable = false;
        // An average over no values would divide by zero, so the text has to fall back to 0.00.
        analysis.energy.clear();
        EXPECT_EQ (analysisResultSummary (analysis), "BPM 87.3 (estimate) | bars 4 | boundaries 3");
        EXPECT_TRUE (analysisDetailsText (analysis).startsWith ("Energy 0.00 |"));

        StepEvidenceGrid evidence;
        EXPECT_EQ (analysisDebugText ("Mode: Off", evidence), "Mode: Off");

        evidence.cells.resize (8);
        // The step is printed counting from one, so index 2 of 8 cells reads 3 / 8.
        evidence.cells[2].onset = 0.75f;
        evidence.cells[5].onset = 0.75f; // an equal later maximum does not win
        EXPECT_EQ (analysisDebugText ("Mode: Off", evidence), "Mode: Off\nPeak onset step: 3 / 8 (0.75)");
    }

    TEST (CompactAnalysisTexts, FileTextNamesOnlyAnExistingFile)
    {
        // createTempFile just picks an unused name; the folder must be created before a file can
        // be written into it.
        const auto folder = juce::File::createTempFile ("analysis-file");
        folder.createDirectory();
        const auto loop = folder.getChildFile ("loop.wav");
        loop.replaceWithText ("riff");

        EXPECT_EQ (analysisFileText (loop.getFullPathName()), "File: loop.wav");
        EXPECT_EQ (analysisFileText ({}), "File: (none)");
        EXPECT_EQ (analysisFileText (folder.getFullPathName()), "File: (none)");
        EXPECT_EQ (analysisFileText ("relative/loop.wav"), "File: (none)");

        // The disk is consulted on each call: the path that gave loop.wav before gives none once
        // the file is deleted.
        loop.deleteFile();
        EXPECT_EQ (analysisFileText (loop.getFullPathName()), "File: (none)");
        folder.deleteRecursively();
    }
} // namespace dsg::compact_editor
