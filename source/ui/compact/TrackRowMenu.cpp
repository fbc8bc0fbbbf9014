/*
 * Builds a row's popup menu from the row's current state and later turns the chosen item id back
 * into an action. buildLaneMenu and handleLaneMenuResult are linked only by these ids, so a number
 * changed in one must change in the other. showLaneMenu joins them: it opens the menu without
 * blocking, and the result arrives in a later callback, when the row may already be gone. Items
 * that lack a callback are greyed out, while the Sub808 submenu is left out altogether unless the
 * lane and its callback call for it.
 */
#include "ui/compact/TrackRowComponent.h"

// The lane menu of a row's "..." button. It does no work itself: each item fires one of the row's
// callbacks with the lane id; the Sub808 items first change the row's copy of the 808 settings.
namespace dsg
{
    namespace
    {
        constexpr int glideTimes[] = { 0, 40, 80, 120, 200, 320 };
    } // namespace

    // Made afresh for every opening, so ticks, greyed items and the Lock/Unlock wording match the
    // row at that moment. The ids do not follow the display order; they are fixed keys for the
    // handler, and 0 must stay unused because JUCE returns it for a dismissed menu.
    juce::PopupMenu TrackRowComponent::buildLaneMenu() const
    {
        const auto hasType = runtimeTrackType.has_value();
        const auto item = [] (juce::PopupMenu& menu, int id, const juce::String& text, bool enabled, bool ticked = false)
        {
            menu.addItem (id, text, enabled, ticked);
        };

        juce::PopupMenu menu;
        item (menu, 1, "Sample Menu", hasType && onSampleMenu != nullptr);
        item (menu, 2, "Previous Sample", hasType && onPreviousSample != nullptr);
        item (menu, 3, "Next Sample", hasType && onNextSample != nullptr);
        item (menu, 5, "Import MIDI to this lane", hasType && onImportMidi != nullptr);
        item (menu, 4, "Export Lane", hasType && supportsDragExport && onExportLane != nullptr);
        menu.addSeparator();
        item (menu, 6, "Clear Lane", hasType && onClearLane != nullptr);
        item (menu, 7, lockToggle.getToggleState() ? "Unlock Lane" : "Lock Lane", hasType && onLockChanged != nullptr);
        item (menu, 8, enableToggle.getToggleState() ? "Disable Lane" : "Enable Lane", hasType && onEnabledChanged != nullptr);
        item (menu, 11, "Rename Lane", onRenameLane != nullptr);
        item (menu, 12, "Delete Lane", onDeleteLane != nullptr);
        item (menu, 9, "Move Lane Up", onMoveLaneUp != nullptr);
        item (menu, 10, "Move Lane Down", onMoveLaneDown != nullptr);

        // An empty runtimeTrackType compares unequal to Sub808, so a lane without a type never
        // gets this submenu.
        if (runtimeTrackType == LaneType::Sub808 && onSub808SettingsChanged != nullptr)
        {
            const auto& s = sub808Settings;
            juce::PopupMenu overlap, snap, glide, settings;

            item (overlap, 22, "Retrigger", true, s.overlapMode == 0);
            item (overlap, 23, "Legato", true, s.overlapMode == 1);
            item (overlap, 24, "Glide", true, s.overlapMode == 2);
            item (snap, 25, "Snap Off", true, s.scaleSnapPolicy == 0);
            item (snap, 26, "Highlight Only", true, s.scaleSnapPolicy == 1);
            item (snap, 27, "Force To Scale", true, s.scaleSnapPolicy == 2);

            // The time is carried in the id itself: 80 ms becomes id 180, and the handler
            // subtracts 100 again. The offset also keeps the 0 ms entry, id 100, clear of the
            // fixed ids below it. A current time that is not in the list leaves every entry
            // unticked.
            for (const auto ms : glideTimes)
                item (glide, 100 + ms, juce::String (ms) + " ms", true, s.glideTimeMs == ms);

            item (settings, 20, "Mono", true, s.mono);
            item (settings, 21, "Cut Itself", true, s.cutItself);
            settings.addSubMenu ("Overlap Mode", overlap);
            settings.addSubMenu ("Scale Snap", snap);
            settings.addSubMenu ("Glide Time", glide);

            menu.addSeparator();
            menu.addSubMenu ("Sub808 Settings", settings);
        }

        return menu;
    }

    void TrackRowComponent::showLaneMenu()
    {
        // The row can be deleted while the menu is open. The SafePointer then becomes null and the
        // choice is dropped instead of reaching a dead object.
        juce::Component::SafePointer<TrackRowComponent> safeThis (this);

        buildLaneMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&menuButton),
                                       [safeThis] (int itemId)
                                       {
                                           if (safeThis != nullptr)
                                               safeThis->handleLaneMenuResult (itemId);
                                       });
    }

    void TrackRowComponent::handleLaneMenuResult (int itemId)
    {
        if (itemId <= 0)
            return;

        switch (itemId)
        {
            case 1:
                fire (onSampleMenu);
                return;
            case 2:
                fire (onPreviousSample);
                return;
            case 3:
                fire (onNextSample);
                return;
            case 4:
                fire (onExportLane);
                return;
            case 5:
                fire (onImportMidi);
                return;
            case 6:
                fire (onClearLane);
                return;
            case 9:
                fire (onMoveLaneUp);
                return;
            case 10:
                fire (onMoveLaneDown);
                return;
            case 11:
                fire (onRenameLane);
                return;
            case 12:
                fire (onDeleteLane);
                return;

            case 7:
                // The callback receives the wanted state, the opposite of the one shown. The
                // toggle itself is not touched here.
                if (onLockChanged)
                    onLockChanged (laneId, ! lockToggle.getToggleState());
                return;

            case 8:
                if (onEnabledChanged)
                    onEnabledChanged (laneId, ! enableToggle.getToggleState());
                return;

            default:
                break;
        }

        // Lets through only the Sub808 ids, 20 to 27 and 100 upwards. A new settings item needs an
        // id in these ranges or a wider test, otherwise its choice ends here.
        if (! onSub808SettingsChanged || ! (itemId >= 100 || (itemId >= 20 && itemId <= 27)))
            return;

        auto changed = sub808Settings;

        // The order of the tests matters: 20 and 21 are taken first, so the test for 24 or less
        // sees just 22 to 24. Id 23 gives overlap mode 1 and id 27 gives snap policy 2.
        if (itemId >= 100)
            changed.glideTimeMs = juce::jlimit (0, 4000, itemId - 100);
        else if (itemId == 20)
            changed.mono = ! changed.mono;
        else if (itemId == 21)
            changed.cutItself = ! changed.cutItself;
        else if (itemId <= 24)
            changed.overlapMode = itemId - 22;
        else
            changed.scaleSnapPolicy = itemId - 25;

        // The row's copy is updated before the callback runs, so code that reads the row from
        // there sees the new settings. The callback gets the local copy, which later changes to
        // the row's member do not alter.
        sub808Settings = changed;
        onSub808SettingsChanged (laneId, changed);
    }
} // namespace dsg
