#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <array>

namespace dsg
{
    // The layout values of the full editor that outlive it (stored in the host state), in design units.
    struct EditorLayoutState
    {
        int leftPanelWidth = 420;
        int lowerPanelHeight = 236;
        int headerControlsMode = 0; // 0 FULL, 1 COMPACT, 2 HIDDEN
    };

    namespace fulllayout
    {
        // The full editor lays out a fixed design area and draws it uniformly scaled inside a margin.
        constexpr int designWidth = 1460;
        constexpr int designHeight = 820;
        constexpr int margin = 8;
        constexpr float minScale = 0.56f;
        constexpr float maxScale = 1.0f;

        constexpr int minLeftPanelWidth = 260;
        constexpr int toolRowHeight = 34;
        constexpr int splitterThickness = 10;
        constexpr int minListRowHeight = 22;
        constexpr int maxListRowHeight = 80;

        // The strip that holds the "808" and "Window" buttons above the sound module and the roll,
        // clear of both (the roll's header has buttons of its own).
        constexpr int rollButtonStripHeight = 30;

        // 808 view modes.
        constexpr int sub808Hide = 0;
        constexpr int sub808Dock = 1;
        constexpr int sub808Split = 2;
        constexpr int sub808Detach = 3;
    } // namespace fulllayout

    // The three layout keys in the plug-in's state tree ("ui.leftPanelWidth", "ui.lowerPanelHeight",
    // "ui.headerControlsMode"). Loading reads each key that exists; sizes are clamped by the next layout,
    // a header mode other than 1 or 2 reads as 0. Nothing is written to an invalid tree.
    EditorLayoutState loadLayoutProperties (const juce::ValueTree& state, EditorLayoutState layout);
    void saveLayoutProperties (juce::ValueTree state, const EditorLayoutState& layout);

    // The lane list's row display mode for a left panel width: 2 narrow up to 320, 1 medium up to 460,
    // 0 wide above.
    int laneListDisplayModeForWidth (int width) noexcept;

    // What the layout depends on besides the editor size.
    struct FullEditorLayoutInput
    {
        int editorWidth = 0;
        int editorHeight = 0;
        EditorLayoutState layout;
        bool fullGridMode = false;
        bool sub808Detached = false;
        bool detachedWindowShowing = false;
        bool specialContext = false; // the editor context is valid with a kind other than 0
        bool sub808ContextActive = false; // valid with kind 1
        int sub808ViewMode = fulllayout::sub808Hide;
        int laneRows = 0;
        int listHeaderHeight = 0;
        int laneHeight = 30; // the lane height the editor asks for
    };

    // Every rectangle the full editor gives its children, in design units (the lane list, splitter
    // and grid viewport relative to the lane area, the tool-row children relative to the tool row).
    struct FullEditorLayout
    {
        bool valid = false; // false when the editor is too small to lay out
        float scale = 1.0f;
        int designWidth = 0;
        int designHeight = 0;
        juce::Point<float> offset;

        EditorLayoutState layout; // the stored values clamped for this size
        int laneListDisplayMode = 0;

        juce::Rectangle<int> header;
        bool headerVisible = false;

        juce::Rectangle<int> laneArea;
        bool laneAreaVisible = false;
        juce::Rectangle<int> laneList, verticalSplitter, gridViewport;
        juce::Rectangle<int> verticalSplitterStrip; // the splitter in design units

        juce::Rectangle<int> toolRow;
        juce::Rectangle<int> toolsLabel;
        std::array<juce::Rectangle<int>, 5> toolButtons; // Pencil, Brush, Select, Cut, Erase

        juce::Rectangle<int> horizontalSplitter; // also its strip
        juce::Rectangle<int> analysisPanel;
        bool analysisPanelVisible = false;
        juce::Rectangle<int> soundModule;
        bool soundModuleVisible = false;

        // The roll viewport inside the editor; ignored while the detached window shows it.
        juce::Rectangle<int> sub808Viewport;
        bool sub808ViewportVisible = false;

        juce::Rectangle<int> optionsButton, hotkeysButton;
        bool optionsVisible = false;

        // While the Sub808 context is active, the top of the column of the sound module and the roll
        // (of the whole editor while the roll is detached into the editor) holds "808" and "Window".
        juce::Rectangle<int> rollButtonStrip;
        juce::Rectangle<int> fullGridButton, sub808WindowButton, sub808ViewButton;
        bool fullGridButtonVisible = false;
        bool sub808WindowButtonVisible = false;
        bool sub808ViewButtonVisible = false;

        int listRowHeight = 30; // what the lane list's rows become
        int gridLaneHeight = 30; // what the grid's lane height becomes
    };

    // The whole layout of the full editor for a size and its state.
    FullEditorLayout computeFullEditorLayout (const FullEditorLayoutInput& input);

    // The docked roll's height in a column of height g (below the button strip): Dock max(130, g / 4),
    // Split max(160, g / 2), both at most max(g - 120, 120).
    int dockedSub808Height (int viewMode, int lowerAreaHeight) noexcept;
} // namespace dsg
