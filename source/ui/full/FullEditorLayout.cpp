/*
 * Works out where the full editor's children go, from the editor size and a few state flags,
 * without touching a component. computeFullEditorLayout picks the scale and design size, takes the
 * header off the top, clamps the left panel width and hands the rest to the full grid, detached
 * roll or normal layout. These carry a top edge y and a remaining height g, and take each part out
 * of g, so that parts shrink instead of overlapping. The lane area's children, the tool row and
 * the overlay buttons follow, being derived from those rectangles. Two more functions load and
 * save the stored values.
 */
#include "ui/full/FullEditorLayout.h"

#include "ui/compact/TrackRowComponent.h"

#include <algorithm>
#include <cmath>

namespace dsg
{
    namespace
    {
        using Rect = juce::Rectangle<int>;
        using namespace fulllayout;

        constexpr int headerGap = 6;
        constexpr int laneAreaGap = 2;
        constexpr int maxListSplitterGap = 4;
        constexpr int gridOffsetFromSplitter = 14;

        // Mode 2 still keeps a header of 58 units. A mode that is neither 1 nor 2 gets the full
        // height of 128, in line with knownHeaderMode, which reads it as 0.
        int headerHeightFor (int mode) noexcept
        {
            if (mode == 2)
                return 58;
            return mode == 1 ? 114 : 128;
        }

        // Limits the list's rows to 22 to 80 units. The normal layout hands the grid the requested
        // height unlimited, so a request of 90 gives list rows of 80 beside grid lanes of 90.
        int listRowHeightFor (int requested) noexcept
        {
            return juce::jlimit (minListRowHeight, maxListRowHeight, requested);
        }

        bool hasArea (const Rect& r) noexcept { return r.getWidth() > 0 && r.getHeight() > 0; }

        // The label and the five tool buttons, flush left inside the row's inner area.
        void layoutToolRow (FullEditorLayout& out)
        {
            out.toolsLabel = {};
            out.toolButtons.fill ({});

            if (out.toolRow.isEmpty())
                return;

            // The children are placed relative to the tool row, hence the zero origin. In a full
            // row the label spans 6 to 48, the first button follows without a gap at 48 to 114 and
            // the second starts at 118.
            auto inner = out.toolRow.withZeroOrigin().reduced (6, 4);
            inner.setSize (std::max (0, inner.getWidth()), std::max (0, inner.getHeight()));

            out.toolsLabel = inner.removeFromLeft (std::min (inner.getWidth(), 42));

            static constexpr std::array<int, 5> widths { 66, 62, 62, 52, 58 };
            constexpr int gap = 4;

            for (size_t i = 0; i < widths.size(); ++i)
            {
                if (i > 0)
                    inner.removeFromLeft (std::min (inner.getWidth(), gap));

                // Taking no more than what is left means a narrow row cuts a button short and
                // leaves the ones after it empty.
                out.toolButtons[i] = inner.removeFromLeft (std::min (inner.getWidth(), widths[i]));
            }
        }

        // The lane list, the vertical splitter and the grid viewport inside the lane area.
        void layoutLaneArea (FullEditorLayout& out)
        {
            const auto width = out.laneArea.getWidth();
            const auto height = out.laneArea.getHeight();

            // Each step is limited to the width still left, so no part gets a negative width. With
            // a width of 1460 and a left panel of 420, the list ends at 420, the splitter covers
            // 424 to 434 and the grid starts at 438 with 1022 units.
            out.laneList = { 0, 0, std::min (width, out.layout.leftPanelWidth), height };
            auto x = out.laneList.getRight();
            x += std::min (width - x, maxListSplitterGap);

            out.verticalSplitter = { x, 0, std::min (splitterThickness, width - x), height };
            // The same splitter moved by the lane area's position, which turns it from lane area
            // coordinates into design units.
            out.verticalSplitterStrip = out.verticalSplitter + out.laneArea.getPosition();

            const auto gridX = x + std::min (width - x, gridOffsetFromSplitter);
            out.gridViewport = { gridX, 0, width - gridX, height };
        }

        void layoutOverlayButtons (FullEditorLayout& out, const FullEditorLayoutInput& in)
        {
            // The viewport is relative to the lane area, but the button is placed in design units,
            // so the lane area's position is added first.
            const auto grid = out.gridViewport + out.laneArea.getPosition();
            out.fullGridButton = { std::max (0, grid.getRight() - 68), std::max (0, grid.getY() + 6), 60, 24 };
            out.fullGridButtonVisible = out.laneAreaVisible && hasArea (out.gridViewport) && ! in.sub808Detached;

            // In their own strip at the top of the column that holds the sound module and the roll, in
            // every view mode, so that they cover neither (the roll's header has buttons of its own at
            // its right end). With the roll in its window, at the top right of the editor.
            const auto anchor = hasArea (out.rollButtonStrip) ? out.rollButtonStrip : Rect (0, 0, out.designWidth, rollButtonStripHeight);
            // Centres the 24 unit buttons in the 30 unit strip, 3 units below its top.
            const auto y = anchor.getY() + (rollButtonStripHeight - 24) / 2;

            // Ends 8 units before the right edge of the anchor. The view button below ends at 72
            // units from that edge, which leaves 4 units between the two.
            out.sub808WindowButton = { std::max (0, anchor.getRight() - 68), y, 60, 24 };
            out.sub808WindowButtonVisible = in.sub808ContextActive && in.sub808ViewMode != sub808Hide
                                            && (in.detachedWindowShowing || hasArea (out.sub808Viewport));

            out.sub808ViewButton = { std::max (0, anchor.getRight() - 114), y, 42, 24 };
            // Unlike the window button, this one does not depend on the view mode. In the normal
            // layout the strip exists whenever the Sub808 context is active, so the button stays
            // reachable while the roll is hidden.
            out.sub808ViewButtonVisible = in.sub808ContextActive && (hasArea (out.rollButtonStrip) || in.detachedWindowShowing);
        }

        void layoutFullGrid (FullEditorLayout& out, const FullEditorLayoutInput& in, int& y, int& g)
        {
            // Zero rows count as one here so that the division below is defined.
            const auto rows = std::max (1, in.laneRows);
            // Divides the height among the lanes after setting aside 64 and 24 units. With g at
            // 820 and 10 rows this is (756 - 24) / 10, so 73 units for each lane.
            const auto p = juce::jlimit (22, 96, (std::max (1, g - 64) - 24) / rows);
            out.listRowHeight = listRowHeightFor (std::min (p, maxListRowHeight));
            out.gridLaneHeight = p;

            const auto content = std::max (1, in.laneRows * out.listRowHeight + in.listHeaderHeight);
            out.laneArea = { 0, y, out.designWidth, std::min (g, content) };
            out.laneAreaVisible = true;
            y += out.laneArea.getHeight();
            g -= out.laneArea.getHeight();

            const auto gap = std::min (g, laneAreaGap);
            y += gap;
            g -= gap;

            if (g >= toolRowHeight)
                out.toolRow = { 0, y, out.designWidth, toolRowHeight };
        }

        void layoutDetachedRoll (FullEditorLayout& out, const FullEditorLayoutInput& in, int y, int g)
        {
            // With the roll in its own window nothing is placed here, and the lane area stays
            // hidden as well.
            if (in.detachedWindowShowing)
                return;

            const auto gap = std::min (g, laneAreaGap);
            out.rollButtonStrip = { 0, y + gap, out.designWidth, std::min (g - gap, rollButtonStripHeight) };
            // The viewport takes what the gap and the strip leave. With g at 820 that is 820 - 2 -
            // 30, so 788 units.
            const auto top = gap + out.rollButtonStrip.getHeight();
            out.sub808Viewport = { 0, y + top, out.designWidth, g - top };
            out.sub808ViewportVisible = hasArea (out.sub808Viewport);
        }

        void layoutNormal (FullEditorLayout& out, const FullEditorLayoutInput& in, int y, int g)
        {
            out.listRowHeight = listRowHeightFor (in.laneHeight);
            out.gridLaneHeight = in.laneHeight;
            out.laneAreaVisible = true;

            const auto rollInstead = in.specialContext && ! in.detachedWindowShowing;
            const auto toolRowSpace = rollInstead ? 0 : toolRowHeight;
            const auto minLower = rollInstead ? 140 : 180;

            auto& lower = out.layout.lowerPanelHeight;
            // The upper limit leaves the lane area at least 150 units when there is room: 162 less
            // the 12 that the gap and splitter take. If g is too small for that, the minimum wins.
            // The clamped value is returned in out.layout.
            lower = lower < minLower ? minLower : std::min (lower, std::max (minLower, g - toolRowSpace - 162));

            const auto content = std::max (1, in.laneRows * out.listRowHeight + in.listHeaderHeight);
            // The lane area is no taller than its rows need, and surplus height goes to the lower
            // panels. The 12 stands for the gap of 2 and the splitter of 10. With g at 686, a
            // lower height of 236 and a tool row, the lanes get at most 404, and 404 + 2 + 34 + 10
            // leaves exactly 236.
            out.laneArea = { 0, y, out.designWidth, std::min ({ g, content, std::max (1, g - lower - toolRowSpace - 12) }) };
            y += out.laneArea.getHeight();
            g -= out.laneArea.getHeight();

            const auto gap = std::min (g, laneAreaGap);
            y += gap;
            g -= gap;

            // The tool row is either placed at its full height or left out. When the roll takes
            // its place, no space was set aside for it above.
            if (! rollInstead && g >= toolRowHeight)
            {
                out.toolRow = { 0, y, out.designWidth, toolRowHeight };
                y += toolRowHeight;
                g -= toolRowHeight;
            }

            if (g > 0)
            {
                out.horizontalSplitter = { 0, y, out.designWidth, std::min (g, splitterThickness) };
                y += out.horizontalSplitter.getHeight();
                g -= out.horizontalSplitter.getHeight();
            }

            const auto leftWidth = std::min (out.designWidth, out.layout.leftPanelWidth);
            out.analysisPanel = { 0, y, leftWidth, g };
            out.analysisPanelVisible = hasArea (out.analysisPanel);

            // The 18 units equal the list gap of 4 plus the grid offset of 14 in layoutLaneArea,
            // so the right column starts at the same x as the grid. Changing one of them breaks
            // that alignment.
            const auto x = leftWidth + std::min (out.designWidth - leftWidth, 18);
            Rect rightColumn { x, y, out.designWidth - x, g };

            // The strip comes off before the column height is read, because the docked roll's
            // height is computed from what lies below the strip.
            if (in.sub808ContextActive)
                out.rollButtonStrip = rightColumn.removeFromTop (std::min (rightColumn.getHeight(), rollButtonStripHeight));

            const auto docked = in.sub808ViewMode == sub808Dock || in.sub808ViewMode == sub808Split;
            const auto h = rightColumn.getHeight();

            if (in.sub808ContextActive && ! in.detachedWindowShowing && docked)
            {
                const auto rollHeight = dockedSub808Height (in.sub808ViewMode, h);
                // The roll sits at the bottom with 4 units above it. A column of 206 in Dock mode
                // gives a roll of 120 and a sound module of 82. At 100 units the roll takes the
                // whole column and the sound module is empty.
                out.soundModule = rightColumn.withHeight (h - std::min (h, rollHeight + 4));
                out.sub808Viewport = rightColumn.withTop (rightColumn.getBottom() - std::min (h, rollHeight));
            }
            else
            {
                out.soundModule = rightColumn;
            }

            out.soundModuleVisible = hasArea (out.soundModule);
            out.sub808ViewportVisible = hasArea (out.sub808Viewport);

            // These buttons lie within the header's area, which computeFullEditorLayout leaves out
            // while the roll is detached.
            if (! in.sub808Detached)
            {
                out.optionsButton = { 8, 8, 82, 24 };
                out.hotkeysButton = { 94, 8, 86, 24 };
                out.optionsVisible = true;
            }
        }
    } // namespace

    namespace
    {
        const juce::Identifier leftPanelWidthKey { "ui.leftPanelWidth" };
        const juce::Identifier lowerPanelHeightKey { "ui.lowerPanelHeight" };
        const juce::Identifier headerControlsModeKey { "ui.headerControlsMode" };

        int knownHeaderMode (int mode) noexcept { return mode == 1 || mode == 2 ? mode : 0; }
    } // namespace

    // Keys that are absent keep the value of the layout passed in, so the caller supplies the
    // defaults.
    EditorLayoutState loadLayoutProperties (const juce::ValueTree& state, EditorLayoutState layout)
    {
        if (state.hasProperty (leftPanelWidthKey))
            layout.leftPanelWidth = (int) state.getProperty (leftPanelWidthKey);
        if (state.hasProperty (lowerPanelHeightKey))
            layout.lowerPanelHeight = (int) state.getProperty (lowerPanelHeightKey);
        if (state.hasProperty (headerControlsModeKey))
            layout.headerControlsMode = knownHeaderMode ((int) state.getProperty (headerControlsModeKey));
        return layout;
    }

    // The tree is taken by value, but a ValueTree copy refers to the same data, so the caller's
    // tree changes. The null undo manager keeps these writes out of any undo history.
    void saveLayoutProperties (juce::ValueTree state, const EditorLayoutState& layout)
    {
        if (! state.isValid())
            return;

        state.setProperty (leftPanelWidthKey, layout.leftPanelWidth, nullptr);
        state.setProperty (lowerPanelHeightKey, layout.lowerPanelHeight, nullptr);
        state.setProperty (headerControlsModeKey, knownHeaderMode (layout.headerControlsMode), nullptr);
    }

    // A higher mode means a narrower row, which is what lets computeFullEditorLayout combine two
    // modes with max.
    int laneListDisplayModeForWidth (int width) noexcept
    {
        if (width <= 320)
            return 2;
        return width <= 460 ? 1 : 0;
    }

    int dockedSub808Height (int viewMode, int lowerAreaHeight) noexcept
    {
        // In a column of 600, Split gives 300 and Dock 150. In one of 206, Dock wants 130 but the
        // limit of max(86, 120) brings it to 120. The result can exceed a very low column, so
        // layoutNormal limits it again.
        const auto wanted = viewMode == sub808Split ? std::max (160, lowerAreaHeight / 2) : std::max (130, lowerAreaHeight / 4);
        return std::min (wanted, std::max (lowerAreaHeight - 120, 120));
    }

    FullEditorLayout computeFullEditorLayout (const FullEditorLayoutInput& in)
    {
        FullEditorLayout out;
        out.layout = in.layout;
        out.listRowHeight = listRowHeightFor (in.laneHeight);
        out.gridLaneHeight = in.laneHeight;

        const auto availableWidth = in.editorWidth - 2 * margin;
        const auto availableHeight = in.editorHeight - 2 * margin;

        // The result stays marked invalid, its rectangles are empty and the layout values are
        // returned unclamped.
        if (availableWidth <= 0 || availableHeight <= 0)
            return out;

        out.valid = true;
        // The tighter axis decides the scale, and the unqualified designWidth and designHeight are
        // the constants, not the members of out. With 1100 by 820 available the scale is 1100 /
        // 1460, about 0.753, and the design area becomes 1460 by 1088. Above the nominal size the
        // scale stays at 1 and the design area grows instead.
        out.scale = juce::jlimit (minScale,
                                  maxScale,
                                  std::min ((float) availableHeight / (float) designHeight, (float) availableWidth / (float) designWidth));
        out.designWidth = std::max (1, (int) std::lround ((float) availableWidth / out.scale));
        out.designHeight = std::max (1, (int) std::lround ((float) availableHeight / out.scale));
        // Splits what rounding the design size left over equally between both sides, then adds the
        // margin.
        out.offset = { ((float) availableWidth - (float) out.designWidth * out.scale) / 2.0f + (float) margin,
                       ((float) availableHeight - (float) out.designHeight * out.scale) / 2.0f + (float) margin };

        int y = 0;
        int g = out.designHeight;

        if (! in.fullGridMode && ! in.sub808Detached)
        {
            out.header = { 0, 0, out.designWidth, std::min (g, headerHeightFor (in.layout.headerControlsMode)) };
            out.headerVisible = true;
            y += out.header.getHeight();
            g -= out.header.getHeight();

            const auto gap = std::min (g, headerGap);
            y += gap;
            g -= gap;
        }

        // Keeps 434 units for the right side: a design width of 1100 allows a left panel of up to
        // 666. This must run before the layouts below, which read the clamped width.
        const auto maxLeft = juce::jlimit (minLeftPanelWidth, 980, out.designWidth - 434);
        auto& left = out.layout.leftPanelWidth;
        left = left < minLeftPanelWidth ? minLeftPanelWidth : std::min (left, maxLeft);
        // Never a wider row mode than the list can show in full.
        out.laneListDisplayMode = std::max (laneListDisplayModeForWidth (left), TrackRowComponent::displayModeThatFits (left));

        // Full grid mode wins over a detached roll, and a detached roll without a special context
        // still gets the normal layout.
        if (in.fullGridMode)
            layoutFullGrid (out, in, y, g);
        else if (in.sub808Detached && in.specialContext)
            layoutDetachedRoll (out, in, y, g);
        else
            layoutNormal (out, in, y, g);

        if (out.laneAreaVisible)
            layoutLaneArea (out);

        layoutToolRow (out);
        layoutOverlayButtons (out, in);
        return out;
    }
} // namespace dsg
