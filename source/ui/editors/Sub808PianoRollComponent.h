#pragma once

#include "ui/editors/GridEditorTypes.h"
#include "ui/editors/Sub808EditModel.h"
#include "ui/editors/Sub808RollGeometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace dsg
{
    // One drum hit the owner passes for the kick guides (every enabled lane but the Sub808 lane).
    struct Sub808GuideHit
    {
        int laneType = 0;
        int startTick = 0; // step * 240 + micro-offset
        int durationTicks = 240;
        int velocity = 100;
        bool isGhostLane = false;
    };

    // The 808 piano roll of the full editor: the Sub808 lane's notes as bars on 61 pitch rows over a
    // 16th-step grid, with a keyboard column, a header of controls and a velocity lane. It edits its
    // own copy of the notes (Sub808EditModel) with five tools, menus and keys, and reports each
    // finished edit as the whole note list through onNotesChanged; the owner writes that into the
    // project and hands the project's notes back through setNotes, which may come at any time, also
    // in the middle of a gesture: the gesture then carries on over the fresh notes.
    class Sub808PianoRollComponent : public juce::Component,
                                     public juce::SettableTooltipClient
    {
    public:
        using EditorTool = GridEditorTool;
        using HeaderControl = Sub808RollGeometry::HeaderControl;

        enum class DragMode
        {
            None,
            Move,
            Resize,
            Velocity,
            Marquee,
            Paint,
            Erase
        };

        enum class HoverPart
        {
            None,
            Body,
            LeftEdge,
            RightEdge
        };

        // Result ids of the note menu.
        enum NoteMenuIds : int
        {
            cutId = 1,
            copyId = 2,
            pasteId = 3,
            duplicateId = 4,
            deleteId = 5,
            selectAllId = 6,
            deselectId = 7,
            splitId = 8,
            createRollId = 9,
            divideBaseId = 100,
            toggleSlideId = 210,
            toggleLegatoId = 220,
            toggleGlideId = 230,
            makeLegatoId = 232,
            clearLinksId = 233,
            monoId = 240,
            cutItselfId = 241,
            overlapBaseId = 242, // + mode 0..2
            scaleSnapBaseId = 245, // + policy 0..2
            glideTimeBaseId = 300 // + milliseconds
        };

        // The three forms of the note menu.
        enum class NoteMenuForm
        {
            singleNote,
            multiNote,
            emptySpace
        };

        Sub808PianoRollComponent();
        ~Sub808PianoRollComponent() override;

        //==============================================================================
        // Callbacks; each is skipped while empty.
        std::function<void (const std::vector<Sub808NoteEvent>&)> onNotesChanged;
        std::function<void (const Sub808LaneSettings&)> onLaneSettingsChanged;
        std::function<void (int pitch, int velocity, int durationTicks)> onNotePreview;
        std::function<void()> onShowHotkeys;
        std::function<void (EditorTool)> onToolChanged;

        //==============================================================================
        // The owner's operations.
        void setNotes (const std::vector<Sub808NoteEvent>& notes);
        void setLaneSettings (const Sub808LaneSettings& settings) { model.setLaneSettings (settings); }
        void setLaneScale (int keyRoot, int scale) { model.setLaneScale (keyRoot, scale); }
        void setBars (int bars) { model.setBars (bars); }
        void setTool (EditorTool newTool);
        void setPixelsPerStep (float pixels);
        void setKickGuideTicks (std::vector<Sub808GuideHit> hits);
        void setMouseBindings (const GridMouseBindings& bindings) { mouseBindings = bindings; }
        void refreshHoverState();

        int getPreferredWidth() const noexcept { return geometry().preferredWidth(); }
        int getPreferredHeight() const noexcept { return geometry().preferredHeight(); }

        // The edit state and its operations (transpose, delete, duplicate, ... for the owner's keys).
        Sub808EditModel& getEditModel() noexcept { return model; }
        const Sub808EditModel& getEditModel() const noexcept { return model; }

        Sub808RollGeometry geometry() const noexcept;
        EditorTool getTool() const noexcept { return tool; }
        float getPixelsPerStep() const noexcept { return pixelsPerStep; }
        int getRowHeight() const noexcept { return rowHeight; }
        DragMode getDragMode() const noexcept { return dragMode; }
        bool areKickGuidesVisible() const noexcept { return kickGuidesVisible; }
        const std::vector<Sub808GuideHit>& getGuideHits() const noexcept { return guideHits; }
        const GridMouseBindings& getMouseBindings() const noexcept { return mouseBindings; }
        int getHoverIndex() const noexcept { return hoverIndex; }
        HoverPart getHoverPart() const noexcept { return hoverPart; }
        bool isVelocityRampOn() const noexcept { return velocityRamp; }
        int getHudVelocityPercent() const noexcept { return hudVelocityPercent; }
        int getHudVelocityDelta() const noexcept { return hudVelocityDelta; }
        juce::Rectangle<int> getMarqueeRect() const noexcept { return marqueeRect; }

        // The note under a point (the topmost drawn), -1 for none.
        int hitTestNote (juce::Point<int> point) const;
        int hitTestVelocityBar (juce::Point<int> point) const;
        bool isVelocityEditHeld() const;
        // Whether the velocity display and the velocity view of the notes are on.
        bool isVelocityViewOn() const;

        //==============================================================================
        // Menus.
        void showSub808NoteMenu (juce::Point<int> point);
        // The form for a right click at the point; selects an unselected hit note alone.
        NoteMenuForm getNoteMenuForm (juce::Point<int> point);
        juce::PopupMenu buildNoteMenu (NoteMenuForm form) const;
        // Appends a separator and the "Lane Settings" submenu.
        void showSub808LaneSettingsMenu (juce::PopupMenu& menu) const;
        bool handleMenuResult (int itemId, juce::Point<int> point);
        juce::PopupMenu buildKeyMenu() const;
        juce::PopupMenu buildScaleMenu() const;
        void handleKeyMenuResult (int itemId);
        void handleScaleMenuResult (int itemId);

        //==============================================================================
        void mouseMove (const juce::MouseEvent& e) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
        void paint (juce::Graphics& g) override;
        bool keyPressed (const juce::KeyPress& key) override;

    protected:
        // Shows a menu at the mouse, or at a target area of the roll, and answers with the chosen id
        // (0 when dismissed). Asynchronous; tests override it.
        virtual void presentMenu (juce::PopupMenu menu, std::optional<juce::Rectangle<int>> targetArea, std::function<void (int)> onResult);

    private:
        void updateHover (juce::Point<int> point);
        void updateCursor();
        void pressHeader (const juce::MouseEvent& e);
        void pressVelocityLane (juce::Point<int> point);
        void pressNoteArea (const juce::MouseEvent& e);
        void beginGesture (DragMode mode, juce::Point<int> point);
        void beginVelocityGesture (int index, juce::Point<int> point);
        void beginMarquee (juce::Point<int> point, bool additive);
        void applyDrag (juce::Point<int> point, bool altHeld);
        void dragErase (juce::Point<int> point);
        void dragMarquee (juce::Point<int> point);
        void dragVelocity (juce::Point<int> point);
        void dragMove (juce::Point<int> point, bool altHeld);
        void dragResize (juce::Point<int> point, bool altHeld);
        bool eraseAt (juce::Point<int> point);
        bool addNoteAt (juce::Point<int> point);
        void endGesture();
        void rebaseGesture (std::vector<NoteEvent> fresh);
        void scrollEnclosingViewport (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel);
        void showHeaderMenu (HeaderControl control);

        // Painting.
        void paintHeader (juce::Graphics& g, const Sub808RollGeometry& geo) const;
        void paintRows (juce::Graphics& g, const Sub808RollGeometry& geo, juce::Rectangle<int> clip) const;
        void paintKickGuides (juce::Graphics& g, const Sub808RollGeometry& geo, juce::Rectangle<int> clip) const;
        void paintGrid (juce::Graphics& g, const Sub808RollGeometry& geo, juce::Rectangle<int> clip) const;
        void paintVelocityLane (juce::Graphics& g, const Sub808RollGeometry& geo) const;
        void paintLinks (juce::Graphics& g, const Sub808RollGeometry& geo, juce::Rectangle<int> clip, const std::vector<bool>& selected) const;
        void paintNotes (juce::Graphics& g, const Sub808RollGeometry& geo, juce::Rectangle<int> clip, const std::vector<bool>& selected, bool velocityView) const;
        void paintOverlays (juce::Graphics& g, bool velocityView) const;

        //==============================================================================
        Sub808EditModel model;
        std::vector<Sub808GuideHit> guideHits;
        float pixelsPerStep = 20.0f;
        int rowHeight = 14;
        EditorTool tool = EditorTool::Pencil;
        GridMouseBindings mouseBindings;
        bool kickGuidesVisible = true;

        // Gesture state.
        DragMode dragMode = DragMode::None;
        juce::Point<int> dragStartPoint;
        std::vector<Sub808EditModel::Origin> dragOrigins;
        std::vector<NoteEvent> gestureBaseNotes; // the notes as they were when the gesture began
        juce::Point<int> lastDragPoint;
        bool lastDragAlt = false;
        bool rightButtonErase = false;
        bool velocityRamp = false;
        int hudVelocityPercent = 0;
        int hudVelocityDelta = 0;
        juce::Point<int> marqueeStart;
        juce::Rectangle<int> marqueeRect;
        bool marqueeAdditive = false;
        std::vector<int> marqueeBaseSelection;
        std::vector<NoteEvent> marqueeBaseValues; // the same notes by value, for a fresh copy
        juce::Point<int> lastErasePoint;
        int resizeStartTick = 0;
        bool resizeFromLeft = false;

        // Hover state.
        int hoverIndex = -1;
        HoverPart hoverPart = HoverPart::None;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Sub808PianoRollComponent)
    };
} // namespace dsg
