/*
 * Shared ground for the roll tests: it turns steps and pitches into pixels, sends made-up mouse
 * events straight to the roll's handlers, and records what the roll reports back. A gesture is a
 * press, any number of drags and a release, in that order, because the press stores the position
 * that the later events carry as their origin. Tests then read the model's notes for the live
 * state and the recorded lists for what was published.
 */
#pragma once

#include <gtest/gtest.h>

#include "platform/FakeKeyState.h"
#include "ui/UiTestSupport.h"
#include "ui/editors/Sub808PianoRollComponent.h"

#include <optional>
#include <vector>

namespace dsg::test
{
    inline Sub808NoteEvent note808 (int step, int pitch, int length = 1, int velocity = 100, int microOffset = 0)
    {
        Sub808NoteEvent note;
        note.step = step;
        note.pitch = pitch;
        note.length = length;
        note.velocity = velocity;
        note.microOffset = microOffset;
        return note;
    }

    // Cycles the model's snap to the mode.
    inline void setSnap (Sub808EditModel& model, int mode)
    {
        // The count limits the loop to one full cycle, so a mode that is never reached ends the
        // loop instead of hanging the test.
        for (int i = 0; i < Sub808EditModel::snapModeCount && model.getSnapMode() != mode; ++i)
            model.cycleSnap (true);
    }

    // A roll whose menus are captured instead of shown.
    class TestRoll final : public Sub808PianoRollComponent
    {
    public:
        juce::PopupMenu lastMenu;
        std::optional<juce::Rectangle<int>> lastMenuArea;
        std::function<void (int)> lastMenuResult;
        int menusShown = 0;

    protected:
        void presentMenu (juce::PopupMenu menu, std::optional<juce::Rectangle<int>> targetArea, std::function<void (int)> onResult) override
        {
            // The result callback is stored and not called, so a test picks a menu entry by
            // calling lastMenuResult itself. A later menu replaces the stored one; only the count
            // adds up.
            lastMenu = std::move (menu);
            lastMenuArea = targetArea;
            lastMenuResult = std::move (onResult);
            ++menusShown;
        }
    };

    // A 1,000 px roll of two bars at the default zoom (20 px per step, 14 px rows), with every report
    // recorded and the keyboard under the test's control.
    struct RollFixture : ::testing::Test
    {
        RollFixture()
        {
            roll.setBars (2);
            roll.setSize (1000, roll.getPreferredHeight());
            // A test that assigns its own onNotesChanged replaces this recorder and has to fill
            // reports itself.
            roll.onNotesChanged = [this] (const std::vector<Sub808NoteEvent>& notes)
            { reports.push_back (notes); };
            roll.onLaneSettingsChanged = [this] (const Sub808LaneSettings& settings)
            { settingsReports.push_back (settings); };
            roll.onNotePreview = [this] (int pitch, int velocity, int duration)
            { previews.push_back ({ pitch, velocity, duration }); };
        }

        Sub808EditModel& model() { return roll.getEditModel(); }
        const std::vector<NoteEvent>& notes() { return roll.getEditModel().getNotes(); }

        // The centre of the row of a pitch, a few pixels into the step (plus ticks).
        static juce::Point<int> at (int step, int pitch, int ticks = 0)
        {
            // The 6 px keep a press clear of a note's left edge, where it would resize instead of
            // move. Ticks are cut to whole pixels, 12 ticks each: at (7, 50, 30) adds 30 * 20 /
            // 240 = 2 px.
            return { 76 + step * 20 + ticks * 20 / 240 + 6, 30 + (84 - pitch) * 14 + 7 };
        }

        juce::MouseEvent event (juce::Point<int> position, int modifiers)
        {
            return mouseAt (roll, position.toFloat(), juce::ModifierKeys (modifiers), pressPosition.toFloat());
        }

        void press (juce::Point<int> position, int modifiers = juce::ModifierKeys::leftButtonModifier)
        {
            // Stored before the event is built, since event() reads it as the mouse-down position.
            pressPosition = position;
            roll.mouseDown (event (position, modifiers));
        }

        void drag (juce::Point<int> position, int modifiers = juce::ModifierKeys::leftButtonModifier)
        {
            roll.mouseDrag (event (position, modifiers));
        }

        void release (juce::Point<int> position, int modifiers = 0)
        {
            roll.mouseUp (event (position, modifiers));
        }

        void click (juce::Point<int> position, int modifiers = juce::ModifierKeys::leftButtonModifier)
        {
            press (position, modifiers);
            // Released without modifiers whatever the button was, so the roll must remember from
            // the press which gesture is running.
            release (position);
        }

        void rightClick (juce::Point<int> position)
        {
            click (position, juce::ModifierKeys::rightButtonModifier);
        }

        struct Preview
        {
            int pitch, velocity, duration;
        };

        // Declared before the roll, so it is built first and destroyed after it.
        FakeKeyState keys;
        TestRoll roll;
        std::vector<std::vector<Sub808NoteEvent>> reports;
        std::vector<Sub808LaneSettings> settingsReports;
        std::vector<Preview> previews;
        juce::Point<int> pressPosition;
    };
} // namespace dsg::test
