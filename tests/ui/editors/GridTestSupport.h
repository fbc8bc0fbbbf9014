#pragma once

#include <gtest/gtest.h>

#include "TrackLookup.h"
#include "platform/FakeKeyState.h"
#include "processor/ProcessorTestSupport.h"
#include "ui/UiTestSupport.h"
#include "ui/editors/GridEditorComponent.h"

#include <map>
#include <utility>
#include <vector>

namespace dsg::test
{
    inline juce::String laneOf (int laneType)
    {
        return registryLaneId (laneType);
    }

    // Top row y of the built-in rows at the default lane height (30 px) under the 24 px ruler:
    // HiHat, Hat Accent, OpenHat, Snare, Clap Ghost, Kick, ...
    inline int rowCentreY (int row)
    {
        return 24 + 30 * row + 15;
    }

    // A grid whose menus are captured instead of shown.
    class TestGrid final : public GridEditorComponent
    {
    public:
        juce::PopupMenu lastMenu;
        std::function<void (int)> lastMenuResult;
        int menusShown = 0;

    protected:
        void presentMenu (juce::PopupMenu menu, std::function<void (int)> onResult) override
        {
            lastMenu = std::move (menu);
            lastMenuResult = std::move (onResult);
            ++menusShown;
        }
    };

    // A grid of the built-in lanes on an empty 2-bar pattern, with every report recorded and the
    // keyboard under the test's control.
    struct GridFixture : ::testing::Test
    {
        GridFixture()
        {
            grid.setSize (1400, 400);
            grid.onLaneNotesChanged = [this] (const juce::String& laneId, std::vector<NoteEvent> notes)
            {
                reports.emplace_back (laneId, notes);
                lastNotes[laneId] = std::move (notes);
            };
            grid.setProject (project);
        }

        void reload() { grid.setProject (project); }

        const std::vector<NoteEvent>& gridNotes (int laneType) const
        {
            return requireTrack (grid.getProject(), laneType).notes;
        }

        std::vector<juce::String> reportedLanes() const
        {
            std::vector<juce::String> lanes;
            for (const auto& report : reports)
                lanes.push_back (report.first);
            return lanes;
        }

        // Mouse events at grid positions. Buttons and keys are juce::ModifierKeys flags.
        juce::MouseEvent event (juce::Point<int> position, int modifiers)
        {
            return mouseAt (grid, position.toFloat(), juce::ModifierKeys (modifiers), pressPosition.toFloat());
        }

        void press (juce::Point<int> position, int modifiers = juce::ModifierKeys::leftButtonModifier)
        {
            pressPosition = position;
            grid.mouseDown (event (position, modifiers));
        }

        void drag (juce::Point<int> position, int modifiers = juce::ModifierKeys::leftButtonModifier)
        {
            grid.mouseDrag (event (position, modifiers));
        }

        void release (juce::Point<int> position, int modifiers = 0)
        {
            grid.mouseUp (event (position, modifiers));
        }

        void click (juce::Point<int> position, int modifiers = juce::ModifierKeys::leftButtonModifier)
        {
            press (position, modifiers);
            release (position);
        }

        FakeKeyState keys;
        PatternProject project = emptyProject();
        TestGrid grid;
        std::vector<std::pair<juce::String, std::vector<NoteEvent>>> reports;
        std::map<juce::String, std::vector<NoteEvent>> lastNotes;
        juce::Point<int> pressPosition;
    };
} // namespace dsg::test
