#pragma once

#include "model/AnalysisRecords.h"
#include "model/PatternProject.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The compact editor's pure parts: where its areas go for a size and two stored splitter positions,
// how the splitters clamp, its own display order of lanes, and the analysis texts it shows.
namespace dsg::compact_editor
{
    inline constexpr int defaultWidth = 1460;
    inline constexpr int defaultHeight = 860;
    inline constexpr int minimumWidth = 1180;
    inline constexpr int minimumHeight = 720;
    inline constexpr int maximumWidth = 2200;
    inline constexpr int maximumHeight = 1500;
    inline constexpr int defaultLeftColumnWidth = 760;
    inline constexpr int defaultUpperAreaHeight = 320;

    // The header's height in each of its densities (0 FULL, 1 COMPACT, 2 HIDDEN).
    int headerHeightFor (int headerMode) noexcept;

    struct Layout
    {
        juce::Rectangle<int> header, laneViewport, columnSplitter, columnDividerLine, rowSplitter, rowDividerLine, analysisPanel, soundModule;
        int leftColumnWidth = defaultLeftColumnWidth; // the stored values, clamped for this size
        int upperAreaHeight = defaultUpperAreaHeight;
    };

    Layout computeCompactLayout (int width, int height, int headerMode, int leftColumnWidth, int upperAreaHeight);

    // The stored column width for a column-splitter drag to x (editor coordinates).
    int leftColumnWidthForDrag (int x, int editorWidth) noexcept;

    // The stored lane-area height for a row-splitter drag to y (editor coordinates).
    int upperAreaHeightForDrag (int y, int editorHeight, int headerMode) noexcept;

    // Inside the scrolling lane area: the lane list on the left, the grid view right of it (at least
    // 300 px wide, even past the visible width), both as tall as the taller of the two.
    struct LaneAreaLayout
    {
        juce::Rectangle<int> laneList, gridView;
        int containerWidth = 0;
        int containerHeight = 0;
    };

    LaneAreaLayout computeLaneAreaLayout (int visibleWidth, int leftColumnWidth, int laneListHeight, int gridHeight);

    //==============================================================================
    // The ids of `ids` that the layout has (each once, in that order), then the layout's other lanes.
    std::vector<juce::String> buildDisplayLaneOrder (const std::vector<RuntimeLaneLayoutEntry>& layout, const std::vector<juce::String>& ids);

    // The editor's lane order brought up to date with a project: the editor's ids still in the layout,
    // then the project's own lane order, then the rest of the layout; each id once.
    std::vector<juce::String> reconcileLaneOrder (const std::vector<juce::String>& current, const PatternProject& project);

    // Moves the lane one place up (step -1) or down (+1); false when it is absent or already at that end.
    bool moveLaneInOrder (std::vector<juce::String>& order, const juce::String& laneId, int step);

    //==============================================================================
    // "BPM 92.0 (reliable) | bars 4 | boundaries 3"
    juce::String analysisResultSummary (const StepEnergyAnalysis& analysis);

    // "Energy 0.41 | onset 0.22 | density bars 4\nFlags: sparse=no dense=yes transientRich=no loopLike=yes"
    juce::String analysisDetailsText (const StepEnergyAnalysis& analysis);

    // The processor's summary, then "\nPeak onset step: <n> / <cells> (<value>)" when there are cells.
    juce::String analysisDebugText (const juce::String& summary, const StepEvidenceGrid& evidence);

    // "File: <name>" for an existing file, else "File: (none)".
    juce::String analysisFileText (const juce::String& filePath);
} // namespace dsg::compact_editor
