#include "ui/compact/CompactEditorLayout.h"

#include <algorithm>
#include <numeric>

namespace dsg::compact_editor
{
    namespace
    {
        constexpr int edge = 12; // the margin around the content
        constexpr int minimumLeftColumn = 520;
        constexpr int minimumUpperArea = 250;
        constexpr int rightColumnReserve = 378; // the right column keeps 360 px after its 18 px gap
        constexpr int lowerAreaReserve = 248; // the lower panels keep 230 px after their 18 px gap

        int clampLeftColumn (int stored, int contentWidth) noexcept
        {
            return stored < minimumLeftColumn ? minimumLeftColumn : std::min (stored, std::max (minimumLeftColumn, contentWidth - rightColumnReserve));
        }

        int clampUpperArea (int stored, int restHeight) noexcept
        {
            return stored < minimumUpperArea ? minimumUpperArea : std::min (stored, std::max (minimumUpperArea, restHeight - lowerAreaReserve));
        }

        bool contains (const std::vector<juce::String>& ids, const juce::String& id)
        {
            return std::find (ids.begin(), ids.end(), id) != ids.end();
        }

        bool hasLane (const std::vector<RuntimeLaneLayoutEntry>& layout, const juce::String& id)
        {
            return std::any_of (layout.begin(), layout.end(), [&id] (const RuntimeLaneLayoutEntry& e)
                                { return e.laneId == id; });
        }

        float mean (const std::vector<float>& values)
        {
            if (values.empty())
                return 0.0f;

            return std::accumulate (values.begin(), values.end(), 0.0f) / static_cast<float> (values.size());
        }

        juce::String yesNo (bool flag)
        {
            return flag ? "yes" : "no";
        }
    } // namespace

    int headerHeightFor (int headerMode) noexcept
    {
        return headerMode == 0 ? 128 : (headerMode == 2 ? 58 : 114);
    }

    Layout computeCompactLayout (int width, int height, int headerMode, int leftColumnWidth, int upperAreaHeight)
    {
        Layout layout;
        const auto cw = std::max (0, width - 2 * edge);
        const auto ch = std::max (0, height - 2 * edge);

        const auto hh = std::min (ch, headerHeightFor (headerMode));
        layout.header = { edge, edge, cw, hh };

        const auto g1 = std::min (10, ch - hh);
        const auto top = edge + hh + g1;
        const auto rest = ch - hh - g1;

        layout.leftColumnWidth = clampLeftColumn (leftColumnWidth, cw);
        layout.upperAreaHeight = clampUpperArea (upperAreaHeight, rest);

        const auto l = std::min (cw, layout.leftColumnWidth);
        const auto u = std::min (rest, layout.upperAreaHeight);

        layout.columnSplitter = { l + edge, top, 10, rest };
        layout.columnDividerLine = { l + edge + 4, top, 2, rest };

        const auto c1 = std::min (10, cw - l);
        const auto c2 = std::min (8, cw - l - c1);
        const auto r = cw - l - c1 - c2;
        const auto f = l + 18 + r;

        layout.rowSplitter = { edge, top + u, f, 10 };
        layout.rowDividerLine = { edge, top + u + 4, f, 2 };
        layout.laneViewport = { edge, top, f, u };

        const auto r1 = std::min (10, rest - u);
        const auto r2 = std::min (8, rest - u - r1);
        const auto lowerTop = top + u + r1 + r2;
        const auto lowerHeight = rest - u - r1 - r2;

        layout.analysisPanel = { edge, lowerTop, l, lowerHeight };
        layout.soundModule = { edge + l + c1 + c2, lowerTop, r, lowerHeight };
        return layout;
    }

    int leftColumnWidthForDrag (int x, int editorWidth) noexcept
    {
        const auto cw = std::max (0, editorWidth - 2 * edge);
        return juce::jlimit (minimumLeftColumn, std::max (minimumLeftColumn, cw - rightColumnReserve), x - edge);
    }

    int upperAreaHeightForDrag (int y, int editorHeight, int headerMode) noexcept
    {
        const auto ch = std::max (0, editorHeight - 2 * edge);
        const auto laneAreaTop = std::min (ch, headerHeightFor (headerMode) + 10);
        const auto d = y - laneAreaTop - edge;

        if (d < minimumUpperArea)
            return minimumUpperArea;

        return std::min (d, std::max (minimumUpperArea, ch - laneAreaTop - lowerAreaReserve));
    }

    LaneAreaLayout computeLaneAreaLayout (int visibleWidth, int leftColumnWidth, int laneListHeight, int gridHeight)
    {
        LaneAreaLayout layout;
        const auto v = std::max (1, visibleWidth);
        const auto contentHeight = std::max (laneListHeight, gridHeight);

        layout.laneList = { 0, 0, leftColumnWidth, contentHeight };
        layout.gridView = { leftColumnWidth + 8, 0, std::max (300, v - leftColumnWidth - 8), contentHeight };
        layout.containerWidth = v;
        layout.containerHeight = contentHeight;
        return layout;
    }

    //==============================================================================
    std::vector<juce::String> buildDisplayLaneOrder (const std::vector<RuntimeLaneLayoutEntry>& layout, const std::vector<juce::String>& ids)
    {
        std::vector<juce::String> result;

        for (const auto& id : ids)
            if (hasLane (layout, id) && ! contains (result, id))
                result.push_back (id);

        for (const auto& entry : layout)
            if (! contains (result, entry.laneId))
                result.push_back (entry.laneId);

        return result;
    }

    std::vector<juce::String> reconcileLaneOrder (const std::vector<juce::String>& current, const PatternProject& project)
    {
        auto ids = current;
        ids.insert (ids.end(), project.runtimeLaneOrder.begin(), project.runtimeLaneOrder.end());
        return buildDisplayLaneOrder (project.runtimeLaneProfile.lanes, ids);
    }

    bool moveLaneInOrder (std::vector<juce::String>& order, const juce::String& laneId, int step)
    {
        const auto it = std::find (order.begin(), order.end(), laneId);

        if (it == order.end())
            return false;

        const auto position = static_cast<int> (it - order.begin());
        const auto target = juce::jlimit (0, static_cast<int> (order.size()) - 1, position + step);

        if (target == position)
            return false;

        std::swap (order[static_cast<size_t> (position)], order[static_cast<size_t> (target)]);
        return true;
    }

    //==============================================================================
    juce::String analysisResultSummary (const StepEnergyAnalysis& analysis)
    {
        return "BPM " + juce::String (analysis.bpm, 1) + (analysis.bpmReliable ? " (reliable)" : " (estimate)")
               + " | bars " + juce::String (analysis.bars) + " | boundaries " + juce::String (static_cast<int> (analysis.boundaries.size()));
    }

    juce::String analysisDetailsText (const StepEnergyAnalysis& analysis)
    {
        return "Energy " + juce::String (mean (analysis.energy), 2) + " | onset " + juce::String (mean (analysis.onset), 2)
               + " | density bars " + juce::String (static_cast<int> (analysis.barDensity.size()))
               + "\nFlags: sparse=" + yesNo (analysis.sparse) + " dense=" + yesNo (analysis.dense)
               + " transientRich=" + yesNo (analysis.transientRich) + " loopLike=" + yesNo (analysis.loopLike);
    }

    juce::String analysisDebugText (const juce::String& summary, const StepEvidenceGrid& evidence)
    {
        if (evidence.cells.empty())
            return summary;

        size_t peak = 0;

        for (size_t i = 1; i < evidence.cells.size(); ++i)
            if (evidence.cells[i].onset > evidence.cells[peak].onset)
                peak = i;

        return summary + "\nPeak onset step: " + juce::String (static_cast<int> (peak) + 1) + " / " + juce::String (static_cast<int> (evidence.cells.size()))
               + " (" + juce::String (evidence.cells[peak].onset, 2) + ")";
    }

    juce::String analysisFileText (const juce::String& filePath)
    {
        if (filePath.isEmpty() || ! juce::File::isAbsolutePath (filePath) || ! juce::File (filePath).existsAsFile())
            return "File: (none)";

        return "File: " + filePath.substring (std::max (filePath.lastIndexOfChar ('\\'), filePath.lastIndexOfChar ('/')) + 1);
    }
} // namespace dsg::compact_editor
