#pragma once

#include "processor/DustgrooveGeneratorAudioProcessor.h"
#include "ui/compact/MainHeaderComponent.h"
#include "ui/compact/SampleAnalysisPanelComponent.h"
#include "ui/compact/TrackListComponent.h"
#include "ui/editors/GridEditorComponent.h"
#include "ui/editors/Sub808PianoRollComponent.h"
#include "ui/full/EditHistory.h"
#include "ui/full/EditNotice.h"
#include "ui/full/EditorCommandController.h"
#include "ui/full/EditorWindowKeys.h"
#include "ui/full/FullEditorKeys.h"
#include "ui/full/FullEditorLayout.h"
#include "ui/full/FullEditorRefresh.h"
#include "ui/full/FullEditorZoom.h"
#include "ui/full/HotkeyController.h"
#include "ui/full/HotkeysManager.h"
#include "ui/full/PendingFocusReturn.h"
#include "ui/full/Sub808ViewModes.h"
#include "ui/stylelab/StyleLabEditorCommands.h"
#include "ui/widgets/SoundModuleComponent.h"
#include "ui/widgets/SoundModuleController.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>
#include <vector>

namespace dsg
{
    // A splitter's hit area: shows a resize cursor and hands its mouse events to the editor.
    class SplitterHandleComponent final : public juce::Component
    {
    public:
        explicit SplitterHandleComponent (juce::MouseCursor resizeCursor);

        std::function<void (const juce::MouseEvent&)> onMouseDown, onMouseDrag, onMouseUp;

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
    };

    // A viewport that reports every change of what it shows, so that another one can follow it (the
    // lane list scrolls with the grid).
    class ScrollLinkedViewport final : public juce::Viewport
    {
    public:
        std::function<void (const juce::Rectangle<int>&)> onVisibleAreaChanged;

        void visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea) override;
    };

    // A viewport that offers each key it scrolls with (arrows, page keys, Home, End) to its owner first:
    // the 808 roll's arrow keys move and transpose its selected notes, and scroll the view only when
    // they edited nothing.
    class KeysFirstViewport final : public juce::Viewport
    {
    public:
        std::function<bool (const juce::KeyPress&)> onScrollKey; // true when the key was used

        bool keyPressed (const juce::KeyPress& key) override;
    };

    // The window the 808 roll moves into when it is detached. Its close button only reports; the editor
    // keeps the window (hidden) for the next detach.
    class DetachedSub808Window final : public juce::DocumentWindow
    {
    public:
        DetachedSub808Window();
        ~DetachedSub808Window() override;

        std::function<void()> onClose;
        void closeButtonPressed() override;
    };

    // The large editor (every wrapper but VST3): header, lane list, drum grid, 808 roll, analysis panel
    // and sound module in a scaled two-splitter layout, with 808 view modes, undo and redo of every edit,
    // a refresh timer and rebindable hotkeys. Children get copies of the project and report edits through
    // callbacks; every change of the processor's project passes the edit funnel (applyEdit, a direct
    // edit, applyEditedProject or the timer's reconciliation) into the undo history. [message thread]
    class DustGGeneratorAudioProcessorEditor : public juce::AudioProcessorEditor,
                                               public juce::KeyListener,
                                               private juce::Timer,
                                               private juce::AsyncUpdater,
                                               private EditorKeyActions,
                                               private StyleLabEditorPort
    {
    public:
        explicit DustGGeneratorAudioProcessorEditor (DustgrooveGeneratorAudioProcessor& processor);
        ~DustGGeneratorAudioProcessorEditor() override;

        //==============================================================================
        void mouseMove (const juce::MouseEvent& e) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        void resized() override;
        void parentHierarchyChanged() override;

        using juce::Component::keyPressed;
        using juce::Component::keyStateChanged;
        bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
        bool keyStateChanged (bool isKeyDown, juce::Component* originatingComponent) override;

        //==============================================================================
        // Edit funnel and history
        void applyEdit (const std::function<void()>& edit, bool rebuildLanes);
        void recordProjectEdit (const PatternProject& before, const PatternProject& after);
        void applyEditedProject (const PatternProject& before, const PatternProject& after) override;
        bool performUndo() override;
        bool performRedo() override;
        void beginEditGesture();
        void endEditGesture();
        EditHistory& getHistory() noexcept { return history; }

        // Pulls the processor's state into every child view.
        void refreshFromProject (bool rebuildLanes);

        // One step of the refresh timer (also what the timer runs).
        void runTimerTick();

        //==============================================================================
        // Layout, context, zoom and 808 views
        const FullEditorLayout& getLastLayout() const noexcept { return lastLayout; }
        const EditorLayoutState& getLayoutState() const noexcept { return layout; }
        juce::Point<float> toDesignCoordinates (juce::Point<float> editorPoint) const noexcept;

        void setEditorContext (bool valid, int kind, std::optional<int> runtimeTrackType, const juce::String& laneId);
        void setEditorContextForLane (const PatternProject& project, const juce::String& laneId);
        const EditorContext& getEditorContext() const noexcept { return editorContext; }

        void toggleFullGrid() override;
        bool isFullGridMode() const noexcept { return fullGridMode; }
        void setActiveTool (int tool);

        void zoomToPattern() override;
        bool zoomToSelection() override;
        void zoomHorizontallyAt (float delta, int anchorX);
        void zoomLaneHeightAt (float delta, int anchorY);
        void updateContentSizes();
        float getZoomFactor() const noexcept { return zoomFactor; }
        int getLaneHeight() const noexcept { return laneHeight; }

        int getSub808ViewMode() const noexcept { return sub808View.mode; }
        void setSub808ViewMode (int mode);
        void showSub808ViewMenu();
        void handleSub808ViewMenuResult (int result);
        void toggleSub808Detach() override;
        bool isSub808Detached() const noexcept { return sub808Detached; }

        //==============================================================================
        // Preview transport
        int patternLengthSteps() const;
        void setPreviewStartStep (int step);
        void nudgePreviewStart (int delta);
        void setPreviewPlaying (bool shouldPlay);

        //==============================================================================
        // Hotkeys
        HotkeyController& getHotkeys() noexcept { return hotkeys; }
        void saveHotkeyBindings();
        void applyInteractionBindings();
        void showHotkeysManager();
        void showRebindPopup (const juce::String& actionId, std::function<void()> onDone);

        // Runs a command that may open a dialog; when that dialog closes, the keyboard focus returns to
        // where it was in the editor (or to the editor), so that its keys work without a click.
        void openDialogKeepingKeys (const std::function<void()>& open);

        // The Options menu: the editor's global commands. Further groups add their items here.
        juce::PopupMenu buildOptionsMenu() const;
        void handleOptionsMenuResult (int result);
        void showOptionsMenu();
        enum OptionsMenuIds
        {
            openReferencesId = 1,
            openStyleLabId = 2
        };
        void openStyleLab() override;
        void openReferenceBrowser();
        StyleLabEditorCommands& getStyleLabCommands() noexcept { return styleLabCommands; }

        //==============================================================================
        // The children, for the refresh and the tests.
        MainHeaderComponent& getHeader() noexcept { return header; }
        GridEditorComponent& getGridEditor() noexcept { return gridEditor; }
        juce::Viewport& getGridViewport() noexcept { return gridViewport; }
        juce::Viewport& getLaneListViewport() noexcept { return laneListViewport; }
        juce::Viewport& getSub808Viewport() noexcept { return sub808Viewport; }
        Sub808PianoRollComponent& getSub808Roll() noexcept { return sub808Roll; }
        TrackListComponent& getLaneList() noexcept { return laneList; }
        SampleAnalysisPanelComponent& getAnalysisPanel() noexcept { return analysisPanel; }
        SoundModuleComponent& getSoundModule() noexcept { return soundModule; }
        const EditNoticeComponent& getEditNotice() const noexcept { return editNotice; }

        // The Hat Accent density and its lock (0..2); the lock keeps the processor's value.
        void applyHatAccentDensity (float density);

        //==============================================================================
        // Lane-list and analysis-panel handlers
        bool isHatAccentLane (const juce::String& laneId) const;
        bool moveLane (const juce::String& laneId, int delta);
        const std::vector<juce::String>& getLaneDisplayOrder() const noexcept { return laneDisplayOrder; }
        void applySub808LaneSettings (const juce::String& laneId, const Sub808LaneSettings& settings);
        void useAnalysisFile (const juce::File& file);

        // The 808 roll's edits, on the lane of the editor context (else the first 808-roll lane).
        void applySub808Notes (const std::vector<Sub808NoteEvent>& notes);
        void applyRollLaneSettings (const Sub808LaneSettings& settings);
        void runAnalysis();

        static int laneListDisplayModeForWidth (int width) noexcept { return dsg::laneListDisplayModeForWidth (width); }

    private:
        //==============================================================================
        void timerCallback() override;

        // A refresh once per message-loop turn, however many edits the turn made (wheel edits).
        void requestCoalescedRefresh (bool rebuildLanes);
        void handleAsyncUpdate() override;
        bool pendingRefreshRebuild = false;

        void buildChildren();
        void buildToolRow();
        void buildEditorButtons();
        void buildSplitters();
        void attachParameters();
        void syncHeaderChoices();
        void wireHeader();
        void wireGrid();
        void wireSoundModule();
        void wireRoll();
        void wireTrackList();
        void wireAnalysisPanel();
        void refreshLaneList (const PatternProject& snapshot);
        void refreshRoll (const PatternProject& snapshot);
        const LaneTrack* rollTrackIn (const PatternProject& project) const; // the lane the roll edits
        std::vector<Sub808NoteEvent> rollNotesIn (const PatternProject& project) const;
        void refreshAnalysisPanel();
        void applyLanePan (const juce::String& laneId, float pan);
        void loadLayoutProperties();
        void saveLayoutProperties();
        void updateToolButtons (int tool);

        void updateSub808View();
        void setSub808Detached (bool detach);
        void dockRollViewport();
        bool isDetachedWindowShowing() const;
        void openHotkeysManager();
        void takeKeyboardFocusBackAfter (juce::Component& dialog, juce::Component* focusedBefore);
        void takeKeyboardFocusBack (juce::Component* focusedBefore);
        bool isSub808ContextActive() const noexcept { return editorContext.isSub808(); }

        // The roll, its viewport or one of the viewport's scroll bars (a click on a scroll bar gives the
        // focus to the viewport): the keys then act on the roll.
        bool rollViewHolds (const juce::Component* focused) const noexcept
        {
            return focused != nullptr && (focused == &sub808Viewport || sub808Viewport.isParentOf (focused));
        }

        bool isWindowMaximised() const;
        void toggleWindowMaximised();
        void maximiseToPrimaryDisplay();

        PatternProject takeSnapshot() const;
        PatternProject restoreSnapshot (const PatternProject& snapshot);
        void syncLaneOrder (const PatternProject& snapshot);
        void onLaneNotesChanged (const juce::String& laneId, const std::vector<NoteEvent>& notes);

        // An in-place change of the processor's project (the grid's and the roll's edits), recorded
        // against a fresh snapshot afterwards, so that an edit the processor refused (a locked or
        // disabled lane) records nothing. The grid's refresh waits for the end of the loop turn.
        struct DirectEdit
        {
            PatternProject before, after;
        };
        DirectEdit recordDirectEdit (const std::function<void()>& change, bool coalesceRefresh);
        std::optional<DirectEdit> applyRollEdit (const std::function<void (const juce::String& laneId, int laneType)>& change);

        // Says why an edit of a lane's notes was refused (the lane is disabled or locked), over the
        // view the edit came from, near `near` (in that view's coordinates).
        void showRefusedEdit (const PatternProject& project, const LaneTrack& track, const juce::String& laneId, juce::Component& view, juce::Rectangle<int> near);
        void onLoopRegionChanged (std::optional<LoopRegion> range);
        void onSnapChanged (int id);
        void onZoomChanged (float zoom, float laneHeightValue);
        void onBarsChanged();

        void startSplitterDrag (bool vertical, juce::Point<float> designPoint);
        void dragSplitter (juce::Point<float> designPoint);
        void endSplitterDrag();

        // EditorKeyActions: the roll's on its edit model, the grid's on gridEditor.
        void setRollTool (int tool) override;
        bool rollDeleteSelected() override { return sub808Roll.getEditModel().deleteSelectedNotes(); }
        bool rollCopy (bool cut) override { return sub808Roll.getEditModel().copySelection (cut); }
        bool rollPaste() override { return sub808Roll.getEditModel().pasteClipboard(); }
        bool rollDuplicate() override { return sub808Roll.getEditModel().duplicateSelection(); }
        bool rollSelectAll() override { return sub808Roll.getEditModel().selectAll(); }
        void rollDeselectAll() override { sub808Roll.getEditModel().deselectAll(); }
        bool rollMoveSelected (int ticks) override { return sub808Roll.getEditModel().moveSelectionByTicks (ticks); }
        bool rollTranspose (int semitones) override { return sub808Roll.getEditModel().transposeSelection (semitones); }
        void setGridTool (int tool) override;
        bool gridDeleteSelected() override { return gridEditor.deleteSelectedNotes(); }
        bool gridCopy (bool cut) override { return gridEditor.copySelection (cut); }
        bool gridPaste() override { return gridEditor.pasteClipboard(); }
        bool gridDuplicate() override { return gridEditor.duplicateSelection (1); }
        bool gridSelectCurrentLane() override;
        void gridDeselectAll() override { gridEditor.deselectAll(); }
        bool gridSetRole (const juce::String& role) override { return gridEditor.setSelectionRole (role); }
        bool gridNudge (int direction, bool micro) override;
        void togglePreview() override;

        // StyleLabEditorPort: what the Style Lab windows' commands read of this editor.
        PatternProject getProjectSnapshot() override { return takeSnapshot(); }
        StyleLabHeaderChoices getHeaderChoices() override;
        juce::Component& getEditorComponent() override { return *this; }

        //==============================================================================
        DustgrooveGeneratorAudioProcessor& processor;

        MainHeaderComponent header;
        juce::Component laneArea;
        ScrollLinkedViewport laneListViewport; // scrolls the lane list with the grid
        TrackListComponent laneList;
        SampleAnalysisPanelComponent analysisPanel;
        SoundModuleComponent soundModule;
        SoundModuleController soundModuleController { processor, soundModule };
        juce::Component toolRow;
        juce::Label toolsLabel;
        juce::TextButton pencilButton { "Pencil" }, brushButton { "Brush" }, selectButton { "Select" }, cutButton { "Cut" }, eraseButton { "Erase" };
        juce::TextButton optionsButton { "Options" }, hotkeysButton { "Hotkeys" };
        juce::TextButton sub808ViewButton { "808" };
        juce::TextButton sub808WindowButton { "Window" };
        juce::TextButton fullGridButton { "Full" };
        ScrollLinkedViewport gridViewport;
        KeysFirstViewport sub808Viewport;
        GridEditorComponent gridEditor;
        Sub808PianoRollComponent sub808Roll;

        float zoomFactor = 1.0f;
        int laneHeight = 30;
        Sub808ViewState sub808View;
        EditorContext editorContext;
        std::unique_ptr<DetachedSub808Window> detachedSub808Window;
        juce::Rectangle<int> detachedWindowBounds;
        // The project the grid and the roll were last handed, and the processor's change counter then:
        // their edits are made on these copies, so an edit is written only while the processor's notes
        // of its lane are still the ones the view was handed.
        PatternProject gridProjectShown;
        std::optional<std::uint64_t> gridChangeCounter;
        std::vector<Sub808NoteEvent> rollNotesShown;
        EditorLayoutState layout;
        FullEditorLayout lastLayout;

        bool draggingLeftSplitter = false, draggingLowerSplitter = false;
        float dragStartX = 0.0f, dragStartY = 0.0f;
        int dragStartLeftWidth = 420, dragStartLowerHeight = 236;
        bool sub808Detached = false, fullGridMode = false;

        EditorCommandController commandController;
        EditHistory history;
        HotkeyController hotkeys;
        AlertWindowMessageBoxes messageBoxes;
        StyleLabEditorCommands styleLabCommands { *this, messageBoxes }; // keeps the Style Lab state and draft, closes its windows with the editor

        std::unique_ptr<SplitterHandleComponent> verticalSplitter, horizontalSplitter;
        float contentScale = 1.0f;
        juce::Point<float> contentOffset;

        float hatAccentDensity = 1.0f;
        bool hatAccentDensityLocked = false;
        std::vector<juce::String> laneDisplayOrder;
        GridEditorComponent::EditorRegionState lastRegionState;

        bool shuttingDown = false;
        RefreshTimerState timerState;
        std::uint64_t lastComparedChangeCounter = 0;
        bool hasComparedChangeCounter = false;

        std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
        std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;
        std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>> comboAttachments;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> substyleAttachment;
        int lastSyncedGenre = -1;

        // The host window bounds to return to from the maximised state, shared by every full editor.
        static juce::Rectangle<int> restoreWindowBounds;

        EditNoticeComponent editNotice; // shown inside the grid's or the roll's viewport

        // Where the keys go back to when a dialog or the detached roll's window closes: the docked roll
        // keeps the keys it had in its window, the editor gets back those it had before a dialog.
        PendingFocusReturn focusReturn;

        // Keys that reach the editor's window outside the editor (destroyed first, before the children).
        EditorWindowKeys windowKeys { *this, *this };

        JUCE_DECLARE_WEAK_REFERENCEABLE (DustGGeneratorAudioProcessorEditor)
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DustGGeneratorAudioProcessorEditor)
    };
} // namespace dsg
