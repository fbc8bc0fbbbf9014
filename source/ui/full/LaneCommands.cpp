/*
 * Turns menu choices, dialog text and confirmations into changes to a project's lanes and their
 * notes. The methods that show a dialog, question or menu read a snapshot only to fill it; the
 * change is made later by a second method with a snapshot of its own, so edits made while the user
 * was deciding are kept. What waits in between is a lane id or a list of types, not a pointer into
 * a snapshot, and the controller is reached through a weak reference that turns null with it. The
 * commit hook runs only when the edit reports that something was done.
 */
#include "ui/full/EditorCommandController.h"

#include "model/CustomLanes.h"
#include "model/UnicodeText.h"
#include "ui/full/LaneNameDialogComponent.h"

#include <algorithm>

// The lane commands: clear one lane or all lanes, rename, delete and add. Each edits a copy of a fresh
// snapshot and hands (snapshot, copy) to the editor's commit hook.
namespace dsg
{
    namespace
    {
        juce::Point<int> mousePointer()
        {
            return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
        }

        // Empties the track's notes and 808 notes (baselines stay); true when either held notes.
        bool clearTrackNotes (LaneTrack& track)
        {
            // Must be read before the clearing, since both lists are empty afterwards.
            const auto hadNotes = ! track.notes.empty() || ! track.sub808Notes.empty();
            track.notes.clear();
            track.sub808Notes.clear();
            return hadNotes;
        }
    } // namespace

    juce::PopupMenu::Options EditorCommandController::popupAtMousePointer (juce::Component* parent)
    {
        // A 1 x 1 target at the pointer; with the editor as parent the menu is drawn inside it.
        const auto pointer = mousePointer();
        return juce::PopupMenu::Options()
            .withTargetScreenArea ({ pointer.x, pointer.y, 1, 1 })
            .withParentComponent (parent);
    }

    // Returns false, with neither hook called, when the id is empty, no track has it, or its track
    // held no notes.
    bool EditorCommandController::clearLaneNotes (const juce::String& laneId, const CommitHook& commit, const AfterClearHook& afterClear)
    {
        if (laneId.isEmpty())
            return false;

        const auto before = processor.getProjectSnapshot();
        auto after = before;
        const auto track = std::find_if (after.tracks.begin(), after.tracks.end(), [&laneId] (const LaneTrack& t)
                                         { return t.laneId == laneId; });

        // The end test has to come first: clearTrackNotes() dereferences the iterator.
        if (track == after.tracks.end() || ! clearTrackNotes (*track))
            return false;

        commit (before, after);

        if (afterClear)
            afterClear();

        return true;
    }

    // Unlike clearLaneNotes(), this runs afterClear even when no track held notes; only the commit
    // is skipped then.
    bool EditorCommandController::clearAllNotes (const CommitHook& commit, const AfterClearHook& afterClear)
    {
        const auto before = processor.getProjectSnapshot();
        auto after = before;
        bool cleared = false;

        // The call stands left of the || on purpose. The other way round, short-circuiting would
        // skip it once cleared is true: with notes in tracks 1 and 3, track 3 would keep its
        // notes.
        for (auto& track : after.tracks)
            cleared = clearTrackNotes (track) || cleared;

        if (cleared)
            commit (before, after);

        if (afterClear)
            afterClear();

        return cleared;
    }

    //==============================================================================
    juce::String EditorCommandController::cleanLaneName (const juce::String& enteredText)
    {
        // Drops the control characters below 0x20 and from 0x7f to 0x9f, so a pasted line break
        // disappears: "Kick", line break, "2" becomes "Kick2".
        juce::String kept;

        // A character typed beyond the basic plane may arrive as two UTF-16 units: they are joined, and
        // a unit without its partner becomes U+FFFD, so that the name can be saved and read back.
        for (auto c : withValidCodePoints (enteredText))
            if (c >= 0x20 && ! (c >= 0x7f && c < 0xa0))
                kept += juce::String::charToString (c);

        // Trimming before the cut keeps leading spaces from using up the length limit; trimming
        // the end again removes a space that the cut may have left there. Text of nothing but
        // spaces gives an empty name.
        return kept.trim().substring (0, maxLaneNameLength).trimEnd();
    }

    void EditorCommandController::showRenameLaneDialog (const juce::String& laneId, juce::Component* parent, CommitHook commit) const
    {
        const auto snapshot = processor.getProjectSnapshot();
        // The entry is used only while the local snapshot exists; the callback carries the lane id
        // and looks the lane up again.
        const auto* entry = snapshot.runtimeLaneProfile.findLane (laneId);

        if (entry == nullptr)
            return;

        auto dialog = std::make_unique<LaneNameDialogComponent> (entry->laneName);
        // This method is const, but the callback has to call renameLane(), which is not; the weak
        // reference therefore needs a non-const pointer.
        juce::WeakReference<EditorCommandController> weak (const_cast<EditorCommandController*> (this));
        juce::Component::SafePointer<juce::Component> safeParent (parent);

        dialog->onCommit = [weak, safeParent, laneId, commit = std::move (commit)] (const juce::String& text)
        {
            if (weak != nullptr)
                weak->renameLane (laneId, text, safeParent.getComponent(), commit);
        };

        juce::DialogWindow::LaunchOptions options;
        options.dialogTitle = "Rename Lane";
        options.dialogBackgroundColour = juce::Colour (0xff16191f);
        // Hands the ownership over and leaves the unique_ptr null, so onCommit has to be set
        // before this line.
        options.content.setOwned (dialog.release());
        options.componentToCentreAround = parent;
        options.escapeKeyTriggersCloseButton = true;
        options.useNativeTitleBar = true;
        options.resizable = false;
        options.useBottomRightCornerResizer = false;

        // The dialog runs asynchronously, so this method returns while it is open. The window
        // keeps the position it was launched at and gets a fixed outer size.
        if (auto* window = options.launchAsync())
            window->setBounds (window->getX(), window->getY(), 380, 150);
    }

    bool EditorCommandController::renameLane (const juce::String& laneId, const juce::String& enteredText, juce::Component* parent, const CommitHook& commit)
    {
        const auto before = processor.getProjectSnapshot();
        auto after = before;
        const auto name = cleanLaneName (enteredText);

        // The model decides whether the name is accepted; the empty test below only picks the
        // wording of the warning after a refusal.
        if (after.renameLane (laneId, name))
        {
            commit (before, after);
            return true;
        }

        showWarning ("Rename Lane", name.isEmpty() ? "Lane name cannot be empty." : "Lane rename failed.", parent);
        return false;
    }

    //==============================================================================
    void EditorCommandController::confirmDeleteLane (const juce::String& laneId, juce::Component* parent, CommitHook commit)
    {
        const auto snapshot = processor.getProjectSnapshot();
        const auto* entry = snapshot.runtimeLaneProfile.findLane (laneId);

        if (entry == nullptr)
            return;

        juce::WeakReference<EditorCommandController> weak (this);
        ports.messageBoxes.confirm (juce::MessageBoxIconType::WarningIcon,
                                    "Delete Lane",
                                    "Delete lane '" + entry->laneName + "'?",
                                    "OK",
                                    "Cancel",
                                    parent,
                                    [weak, laneId, commit = std::move (commit)] (bool confirmed)
                                    {
                                        // The weak reference is tested because the question may be
                                        // answered after the controller is gone. deleteLane() then
                                        // works on a new snapshot, not on the one that supplied
                                        // the name above.
                                        if (confirmed && weak != nullptr)
                                            weak->deleteLane (laneId, commit);
                                    });
    }

    bool EditorCommandController::deleteLane (const juce::String& laneId, const CommitHook& commit)
    {
        const auto before = processor.getProjectSnapshot();
        auto after = before;

        if (! after.removeLane (laneId))
            return false;

        commit (before, after);
        return true;
    }

    //==============================================================================
    juce::PopupMenu EditorCommandController::buildAddLaneMenu (const std::vector<int>& missingTypes)
    {
        // Item ids carry the choice: 1 is the custom lane, and 100 plus the index stands for a
        // missing type, so three missing types get 100, 101 and 102. Id 0 stays unused because the
        // menu reports it when dismissed. addLaneFromMenu() decodes the same scheme.
        juce::PopupMenu menu;
        menu.addItem (1, "Add Custom Lane");

        if (! missingTypes.empty())
            menu.addSeparator();

        for (size_t i = 0; i < missingTypes.size(); ++i)
        {
            // A type without an info record still gets an item, named by laneKindName().
            const auto* info = getLaneTypeInfo (missingTypes[i]);
            menu.addItem (100 + static_cast<int> (i), "Add " + (info != nullptr ? info->displayName : laneKindName (missingTypes[i])));
        }

        return menu;
    }

    void EditorCommandController::showAddLaneMenu (juce::Component* parent, CommitHook commit)
    {
        // The list that built the menu travels into the callback, because an item id is only an
        // index into it. A list fetched after the choice could have other entries at the same
        // indices.
        const auto missing = processor.getProjectSnapshot().getMissingLaneTypes();
        juce::WeakReference<EditorCommandController> weak (this);

        buildAddLaneMenu (missing).showMenuAsync (popupAtMousePointer (parent),
                                                  [weak, missing, commit = std::move (commit)] (int itemId)
                                                  {
                                                      if (weak != nullptr)
                                                          weak->addLaneFromMenu (itemId, missing, commit);
                                                  });
    }

    bool EditorCommandController::addLaneFromMenu (int itemId, const std::vector<int>& offeredTypes, const CommitHook& commit)
    {
        // Covers a menu closed without a choice.
        if (itemId <= 0)
            return false;

        const auto before = processor.getProjectSnapshot();
        auto after = before;
        bool added = false;

        if (itemId == 1)
        {
            added = after.addLane (makeCustomLaneEntry (after, {}));
        }
        else if (itemId >= 100 && itemId - 100 < static_cast<int> (offeredTypes.size()))
        {
            // Id 102 means index 2 and gets here only if at least three types were offered. Ids 2
            // to 99 and those past the list match no branch and add nothing, as does a type
            // without a registry lane.
            if (auto entry = findRegistryLane (offeredTypes[static_cast<size_t> (itemId - 100)]))
                added = after.addLane (*entry);
        }

        if (added)
            commit (before, after);

        return added;
    }
} // namespace dsg
