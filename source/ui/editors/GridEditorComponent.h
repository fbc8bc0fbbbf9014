#pragma once

#include "model/PatternProject.h"
#include "ui/editors/GridEditorTypes.h"
#include "ui/editors/GridNoteEdits.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace dsg
{
    // The drum step grid of the full editor. It draws the lanes of its own copy of the project as rows
    // under a ruler, one column per 16th step, and edits that copy with its tools, its menu and the
    // owner's keys. Every edit is reported as the complete new note list of each changed lane through
    // onLaneNotesChanged; the owner commits it and hands a fresh copy back through setProject, which
    // may come at any time (also in the middle of a gesture): the selection and a running gesture are
    // carried over to the new copy, so no edit is ever made on an old one.
    class GridEditorComponent : public juce::Component
    {
    public:
        using EditorTool = GridEditorTool;
        using EditorRegionState = GridEditorRegionState;

        enum class GridDragMode : int
        {
            None = 0,
            Pan = 1,
            Move = 2,
            Resize = 3,
            Velocity = 4,
            PaintStroke = 5,
            LanePaint = 6,
            EraseStroke = 7,
            Cut = 8,
            MicroTiming = 9,
            Marquee = 10
        };

        // Pointer position over a note: 0 none, 1 body, 2 left edge, 3 right edge.
        enum HoverZone : int
        {
            noZone = 0,
            bodyZone = 1,
            leftEdgeZone = 2,
            rightEdgeZone = 3
        };

        GridEditorComponent();
        ~GridEditorComponent() override;

        //==============================================================================
        // Callbacks; each is skipped while empty.
        std::function<void (const juce::String& laneId)> onLaneSelected;
        std::function<void (int step)> onCursorStepChanged;
        std::function<void (const juce::String& laneId, std::vector<NoteEvent> notes)> onLaneNotesChanged;
        std::function<void (float amount, juce::Point<int> anchor)> onHorizontalZoomRequested;
        std::function<void (float amount, juce::Point<int> anchor)> onLaneHeightZoomRequested;
        std::function<void (std::optional<LoopRegion>)> onLoopRegionChanged;
        std::function<void (const juce::String&)> onStatusText;
        std::function<void (const EditorRegionState&)> onRegionStateChanged;

        // The lane view menu pinned, unpinned, collapsed or expanded rows, or set the lane density.
        std::function<void()> onLaneViewChanged;

        //==============================================================================
        // Operations of the owner.
        void setProject (const PatternProject& newProject);
        void setLaneOrder (std::vector<juce::String> order);

        // The lanes of the rows beside the grid (the full editor's lane list), top to bottom. While set,
        // every row the grid shows sits at its lane's slot, one lane height per slot, and a slot whose
        // lane the grid does not show (the Sub808 lane, which the 808 roll edits) stays empty, so that
        // each grid row lines up with its list row. Empty: rows are stacked in display order.
        void setRowSlots (std::vector<juce::String> laneIds);
        const std::vector<juce::String>& getRowSlots() const noexcept { return rowSlots; }
        void setSelectedLane (const juce::String& laneId);
        void setSnapMode (SnapMode mode);
        void setPixelsPerStep (float pixels);
        void setLaneHeight (int height);
        void setLaneDensity (LaneDensity density);
        void setTool (EditorTool newTool);
        void setMouseBindings (const GridMouseBindings& bindings);
        void setLoopRegion (std::optional<LoopRegion> region);
        void setPlayheadStep (float step);

        const PatternProject& getProject() const noexcept { return project; }
        const EditorRegionState& getRegionState() const noexcept { return regionState; }
        float getPixelsPerStep() const noexcept { return pixelsPerStep; }
        int getLaneHeight() const noexcept { return laneHeight; }
        LaneDensity getLaneDensity() const noexcept { return laneDensity; }
        int getRulerHeight() const noexcept { return rulerHeight; }
        SnapMode getSnapMode() const noexcept { return snapMode; }
        EditorTool getTool() const noexcept { return tool; }
        const GridMouseBindings& getMouseBindings() const noexcept { return mouseBindings; }
        const juce::String& getCurrentLaneId() const noexcept { return currentLaneId; }
        int getCursorStep() const noexcept { return cursorStep; }
        int getCursorTick() const noexcept { return cursorTick; }
        std::optional<LoopRegion> getLoopRegion() const { return loopEnabled ? std::optional<LoopRegion> (loopRegion) : std::nullopt; }
        const std::vector<NoteRef>& getSelection() const noexcept { return selection; }
        const std::optional<NoteRef>& getAnchorNote() const noexcept { return anchorNote; }
        const std::vector<ClipboardNote>& getClipboard() const noexcept { return clipboard; }
        int getClipboardStartTick() const noexcept { return clipboardStartTick; }
        int getClipboardSpanTicks() const noexcept { return clipboardSpanTicks; }
        GridDragMode getDragMode() const noexcept { return dragMode; }
        bool isGroupTintOn() const noexcept { return groupTint; }
        bool isAutoCollapseHelperLanesOn() const noexcept { return autoCollapseHelperLanes; }
        bool isStrongBarBeatAccentsOn() const noexcept { return strongBarBeatAccents; }
        const std::optional<juce::String>& getFocusedLane() const noexcept { return focusedLane; }

        // Where the pattern ends (x) and the rows end (y), in pixels.
        int getContentWidth() const;
        int getContentHeight() const;

        //==============================================================================
        // Snap, zoom and ticks.
        int getSnapTicks() const noexcept;
        int getGridLineTicks() const noexcept;
        int getEditStepTicks() const noexcept;
        int getDefaultNoteLengthSteps() const noexcept;
        int getNoteEndTick (const NoteEvent& note) const noexcept; // effective end
        int getPatternTicks() const noexcept;
        int pixelToTick (int x) const noexcept; // snapped unless Micro
        int pixelToRawTick (int x) const noexcept;
        int snapTick (int tick) const noexcept;
        int roundTickToGrid (int tick) const noexcept;
        int clampTick (int tick) const noexcept;
        bool isSnapEnabled() const noexcept;
        juce::String getSnapLabel() const;
        juce::String getSnapStatusText() const;
        void publishSnapStatus();

        //==============================================================================
        // Lane rows.
        std::vector<juce::String> getVisibleLaneIds() const;
        const std::vector<juce::String>& getDisplayLaneIds() const;
        int getLaneRowHeight (const juce::String& laneId) const;
        juce::Rectangle<int> getLaneRowBounds (int row) const;
        int getLaneRowAtY (int y) const; // -1 for none
        // The row under y for a stroke: the last row below all rows, -1 in an empty slot or the ruler.
        int getStrokeRowAtY (int y) const;
        juce::String getLaneIdAtY (int y) const;
        juce::String getLaneIdAtRow (int row) const;
        int getLaneRowIndex (const juce::String& laneId) const; // -1 when not displayed
        bool isLaneEditable (const juce::String& laneId) const;
        bool isLaneShown (const juce::String& laneId) const;
        juce::String resolveLaneId (const juce::String& laneId) const;
        bool isHelperLane (const juce::String& laneId) const;
        juce::Colour getLaneTint (const juce::String& laneId) const;

        //==============================================================================
        // Note geometry and hit tests.
        std::optional<juce::Rectangle<int>> getNoteBounds (const NoteRef& ref) const;
        std::optional<NoteRef> hitTestNoteInLane (juce::Point<int> point, const juce::String& laneId) const;
        std::optional<NoteRef> hitTestNote (juce::Point<int> point) const;
        std::optional<NoteRef> findNoteAtTick (const juce::String& laneId, int tick) const;
        bool hasNoteAtTick (const juce::String& laneId, int tick) const { return findNoteAtTick (laneId, tick).has_value(); }
        void notifyLaneChanged (const juce::String& laneId);

        //==============================================================================
        // Lane view state (grid-only; never stored).
        bool setLanePinned (const juce::String& laneId, std::optional<bool> pinned);
        bool setLaneEditorMuted (const juce::String& laneId, std::optional<bool> muted);
        bool setLaneCollapsed (const juce::String& laneId, std::optional<bool> collapsed);
        bool setFocusedLane (std::optional<juce::String> laneId);
        void clearPinnedLanes();
        void clearEditorMutes();
        void expandAllLanes();
        bool isLanePinned (const juce::String& laneId) const { return pinnedLanes.count (laneId) > 0; }
        bool isLaneEditorMuted (const juce::String& laneId) const { return editorMutedLanes.count (laneId) > 0; }
        bool isLaneCollapsed (const juce::String& laneId) const { return collapsedLanes.count (laneId) > 0; }
        bool isFocusedLane (const juce::String& laneId) const { return focusedLane.has_value() && *focusedLane == laneId; }
        bool applyAutoCollapse();
        void pruneLaneViewState();

        //==============================================================================
        // Region state and held keys.
        void updateRegionState();
        bool isVelocityEditHeld() const;
        bool isStretchResizeHeld() const;

        //==============================================================================
        // Note edits.
        bool insertNoteAt (const juce::String& laneId, int tick);
        bool fillLane (const juce::String& laneId, int startTick, int endTick, int intervalTicks);
        bool splitNoteAt (const NoteRef& ref, int tick); // refuses lanes that are not editable
        bool divideSelectedNotes (int n);
        bool createRoll() { return divideSelectedNotes (2); }
        std::vector<int> getRollDivisors() const;
        bool hasRollDivisor() const;
        bool copySelection (bool cut);

        //==============================================================================
        // Selection edits and clipboard.
        void pruneSelection();
        void clearSelection();
        void deselectAll();
        void selectOnly (const NoteRef& ref);
        void toggleNoteSelection (const NoteRef& ref);
        bool isNoteSelected (const NoteRef& ref) const { return selectionLookup.count (ref) > 0; }
        bool selectAllNotes();
        bool selectLaneNotes (const juce::String& laneId);
        bool selectByRole (const juce::String& role);
        void captureGestureSnapshot();
        bool applyVelocityDelta (int delta);
        bool applyMicroOffsetDelta (int delta);
        bool adjustSelectedVelocity (int delta);
        bool nudgeSelection (int direction);
        bool nudgeSelectionMicro (int direction);
        // `force` places the notes even when none moves from its snapshot place (a drag back to its start).
        bool moveSelection (int stepDelta, int laneDelta, int tickDelta, gridedit::LaneSet* changedLanes = nullptr, bool force = false);
        bool setSelectionRole (const juce::String& role);
        bool deleteSelectedNotes();
        bool pasteClipboard();
        bool pasteAt (int tick, const std::optional<juce::String>& laneId, std::vector<NoteRef>* pasted, bool clearFirst);
        bool duplicateSelection (int count);

        //==============================================================================
        // Context menus.
        enum ContextMenuIds : int
        {
            cutId = 1,
            copyId = 2,
            duplicateId = 3,
            deleteId = 4,
            selectAllId = 5,
            deselectId = 6,
            pasteId = 7,
            splitId = 8,
            createRollId = 9,
            repeatTwiceId = 10,
            velocityUpId = 11,
            velocityDownId = 12,
            nudgeLeftId = 13,
            nudgeRightId = 14,
            divideBaseId = 100,
            fillBaseId = 200,
            roleBaseId = 300,
            clearRoleId = 304,
            selectRoleBaseId = 320,
            compactId = 400,
            normalId = 401,
            largeId = 402,
            collapseId = 410,
            expandAllId = 411,
            groupTintId = 412,
            autoCollapseId = 413,
            applyAutoCollapseId = 414,
            strongAccentsId = 415,
            pinId = 416,
            unpinAllId = 417,
            focusId = 418,
            clearFocusId = 419,
            muteId = 420,
            clearMutesId = 421,
            clearLoopId = 401 // the ruler's loop menu
        };

        // 0 nothing under the point, 1 a note outside a larger selection (it becomes the selection),
        // 2 a note of a selection of two or more.
        int getContextMenuMode (juce::Point<int> point, const std::optional<juce::String>& laneId);
        juce::PopupMenu buildContextMenu (int mode, const std::optional<juce::String>& laneId) const;
        void buildGridContextMenu (juce::Point<int> point, std::optional<juce::String> laneId);
        bool handleContextMenuResult (int itemId, const std::optional<juce::String>& laneId, juce::Point<int> point);
        juce::PopupMenu buildLoopMenu() const;
        void handleLoopMenuResult (int itemId);

        //==============================================================================
        // Mouse.
        void mouseMove (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;
        void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

        void updateHover (juce::Point<int> point);
        void updateToolCursor();
        void refreshInteractionState();
        int velocityFromY (int y, const juce::String& laneId) const;
        bool setSelectedVelocity (int velocity);

        const std::optional<NoteRef>& getHoverNote() const noexcept { return hoverNote; }
        const std::optional<juce::String>& getHoverLaneId() const noexcept { return hoverLaneId; }
        int getHoverTick() const noexcept { return hoverTick; }
        int getHoverZone() const noexcept { return hoverZone; }

        //==============================================================================
        // Painting.
        void paint (juce::Graphics& g) override;
        static juce::MouseCursor makeToolCursor (int kind); // 0 Pencil, 1 Brush, 2 Cut, 3 Erase

        // How often the background picture was drawn; it should change only with the view.
        int getBackgroundRenderCount() const noexcept { return backgroundRenderCount; }

    protected:
        // Shows a menu and answers with the chosen id (0 when dismissed). Asynchronous; tests override it.
        virtual void presentMenu (juce::PopupMenu menu, std::function<void (int)> onResult);

    private:
        //==============================================================================
        struct RowLayout
        {
            bool valid = false;
            std::vector<juce::String> laneIds;
            std::vector<int> tops;
            std::vector<int> heights;
            int bottom = 0;
        };

        // What the cached background was drawn from, beyond the flags that set backgroundDirty.
        struct BackgroundKey
        {
            juce::Rectangle<int> area;
            juce::Point<int> size;
            int bars = 0;
            std::vector<juce::String> laneIds;
            std::vector<juce::uint32> tints;
            juce::String currentLaneId;

            bool operator== (const BackgroundKey& other) const;
        };

        // One step of a stroke, kept to replay the stroke on a fresh project copy.
        struct StrokeEdit
        {
            juce::String laneId;
            NoteEvent note;
            bool inserted = false;
        };

        const RowLayout& rows() const;
        void invalidateRows();
        void laneViewChanged(); // rows changed through the lane view state
        void markBackgroundDirty();
        std::optional<juce::Rectangle<int>> noteBoundsInRow (const NoteEvent& note, juce::Rectangle<int> row) const;
        bool isUsable (const NoteRef& ref) const;
        const NoteEvent* noteFor (const NoteRef& ref) const;
        void setSelection (std::vector<NoteRef> refs);
        void appendToSelection (const NoteRef& ref);
        void notifyLanes (const gridedit::LaneSet& laneIds);
        gridedit::LaneSet lanesOfSelection() const;
        void takeSelectionFromRefs (const std::vector<NoteRef>& refs);
        bool selectNotesOfLanes (const std::vector<juce::String>& laneIds); // every note, in lane order
        // The selected, anchor and hovered notes by value, to be found again after their indices
        // moved (an insertion or removal before them, a fresh project copy).
        struct HeldNotes
        {
            std::vector<gridedit::NoteValue> selection;
            std::vector<int> selectionHints; // the indices they had
            std::vector<gridedit::NoteValue> anchor;
            std::vector<gridedit::NoteValue> hover;
        };

        HeldNotes captureHeldNotes() const;
        std::optional<NoteRef> findHeldNote (const std::vector<gridedit::NoteValue>& value) const;
        void remapSelectionAfter (const std::function<void()>& edit);

        // Prunes the selection, takes a snapshot and applies the edit; reports the selected lanes when
        // it changed something.
        bool editSelectionFromSnapshot (const std::function<bool()>& apply);
        void rebaseGesture();
        void replayStroke(); // the running stroke's inserts and erasures, on the current copy
        void resetGesture();
        gridedit::LaneSet endGesture(); // the lanes to report for the gesture that ends

        // Mouse helpers.
        void beginGestureOn (const NoteRef& hit, GridDragMode mode, juce::Point<int> position);
        bool strokeLine (juce::Point<int> from, juce::Point<int> to, bool erase, const std::optional<juce::String>& lockedLane);
        bool eraseAlongLine (juce::Point<int> from, juce::Point<int> to);
        bool paintAt (const juce::String& laneId, int tick);
        bool eraseAt (const juce::String& laneId, int tick);
        bool eraseNote (const NoteRef& ref);
        void commitMarqueeSelection();
        int cellKey (const juce::String& laneId, int tick) const;
        void dragMove (juce::Point<int> position);
        bool handleWheelEdit (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel);
        void scrollEnclosingViewport (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel);
        void finishRulerGesture (int x);
        juce::Viewport* findViewport() const;

        // Painting helpers.
        void renderBackground (juce::Rectangle<int> area);
        BackgroundKey makeBackgroundKey (juce::Rectangle<int> area) const;
        juce::Rectangle<int> visibleArea() const;
        // Everything a note's picture depends on besides its size and its row's height.
        struct NoteLook
        {
            int velocity = 100;
            bool ghost = false;
            bool anchorRole = false;
            bool selected = false;
            bool expanded = true;
            bool dimmed = false;
            bool muted = false;
            bool velocityBar = false;
            bool hovered = false;
        };

        void drawNote (juce::Graphics& g, const NoteLook& look, juce::Rectangle<int> bounds, juce::Rectangle<int> rowBounds) const;
        void drawNoteFromCache (juce::Graphics& g, const NoteLook& look, juce::Rectangle<int> bounds, juce::Rectangle<int> rowBounds) const;
        void drawHalo (juce::Graphics& g, juce::Rectangle<int> bounds) const;
        void drawInsertionPreview (juce::Graphics& g) const;
        void drawLoopUnderlay (juce::Graphics& g) const;
        void drawLoopOverlay (juce::Graphics& g) const;
        void drawPlayheadCursorAndMarquee (juce::Graphics& g) const;

        //==============================================================================
        PatternProject project;
        juce::Image backgroundCache;
        bool backgroundDirty = true;
        BackgroundKey backgroundKey;
        int backgroundRenderCount = 0;

        // Pictures of notes and selection halos by look and size: most notes of a pattern look
        // alike, and copying a small picture is far cheaper than drawing its shapes again.
        struct Sprite
        {
            juce::Image image; // trimmed to its visible pixels
            juce::Point<int> offset; // of the image within the area it was drawn for
        };

        struct SpriteCache
        {
            std::unordered_map<juce::uint64, Sprite> sprites;
            size_t pixels = 0; // held by all sprites; the cache starts afresh past its budget
        };

        mutable SpriteCache noteSprites;
        mutable SpriteCache haloSprites;
        float pixelsPerStep = 20.0f;
        int laneHeight = 30;
        int rulerHeight = 24;
        LaneDensity laneDensity = 1;
        bool groupTint = true;
        bool autoCollapseHelperLanes = false;
        bool strongBarBeatAccents = false;
        std::set<juce::String> pinnedLanes;
        std::set<juce::String> editorMutedLanes;
        std::optional<juce::String> focusedLane;
        std::set<juce::String> collapsedLanes;
        SnapMode snapMode = snapmodes::sixteenth;
        std::vector<juce::String> laneOrder;
        std::vector<juce::String> rowSlots;
        juce::String currentLaneId;
        int cursorStep = 0;
        int cursorTick = 0;
        LoopRegion loopRegion;
        bool loopEnabled = false;
        EditorRegionState regionState;
        float playheadStep = -1.0f;
        int playheadX = -1;
        std::vector<NoteRef> selection; // in the order the notes were selected
        std::unordered_set<NoteRef, NoteRefHash> selectionLookup; // the same refs, for membership tests
        std::optional<NoteRef> anchorNote;
        EditorTool tool = EditorTool::Pencil;
        GridMouseBindings mouseBindings;
        std::vector<ClipboardNote> clipboard;
        int clipboardStartTick = 0;
        int clipboardSpanTicks = 0;
        std::vector<GestureNoteSnapshot> gestureSnapshot;
        mutable RowLayout rowLayout;

        // Gesture state.
        GridDragMode dragMode = GridDragMode::None;
        juce::Point<int> dragStartPoint;
        int dragStartTick = 0;
        bool resizeFromLeft = false;
        bool gestureChanged = false;
        juce::Point<int> panStartViewPosition;
        juce::Point<int> strokeLastPoint;
        juce::String strokeLaneId;
        std::unordered_set<int> paintedCells;
        std::unordered_set<int> erasedCells;
        gridedit::LaneSet strokeChangedLanes;
        std::vector<StrokeEdit> strokeEdits; // what the running stroke did, in order
        juce::Point<int> marqueeAnchor;
        juce::Rectangle<int> marqueeRect;
        bool marqueeAdditive = false;
        std::vector<NoteRef> marqueeBaseSelection;
        bool rulerGestureActive = false;
        bool rulerLoopDrag = false;
        int rulerPressTick = 0;
        int lastGestureValue = 0; // the last resize delta, velocity or micro-offset delta applied
        juce::Point<int> lastMoveDeltas; // steps and ticks of the last applied move
        int lastMoveRowDelta = 0;
        bool moveApplied = false; // the notes stand away from their snapshot places

        // Hover state.
        std::optional<NoteRef> hoverNote;
        std::optional<juce::String> hoverLaneId;
        int hoverTick = -1;
        int hoverZone = noZone;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GridEditorComponent)
    };
} // namespace dsg
