/*
 * Builds the popup menus of the note grid and its ruler and carries out the item picked from them.
 * A press is classified first, which can change the selection; the menu is then built from that
 * selection and the lane state, and a callback hands the chosen id on for execution. Ids tie the
 * two halves together: some stand for one command, others are a base plus a number that the
 * handler recovers by subtraction. An item added to a menu therefore needs a matching case or
 * range in the handler.
 */
#include "ui/editors/GridEditorComponent.h"

#include "model/RuntimeLaneLayout.h"

namespace dsg
{
    namespace
    {
        // Indexed by the offset from roleBaseId or selectRoleBaseId, so the order must match the
        // items of makeRoleMenu and makeSelectByRoleMenu: offset 2 is the Fill item in both menus
        // and "fill" here. The size of the array also sets the upper end of both id ranges in
        // handleContextMenuResult.
        const juce::StringArray roleNames { "anchor", "support", "fill", "accent" };

        juce::PopupMenu makeRoleMenu()
        {
            juce::PopupMenu menu;
            menu.addItem (GridEditorComponent::roleBaseId + 0, "Anchor (protected)");
            menu.addItem (GridEditorComponent::roleBaseId + 1, "Support");
            menu.addItem (GridEditorComponent::roleBaseId + 2, "Fill");
            menu.addItem (GridEditorComponent::roleBaseId + 3, "Accent");
            menu.addSeparator();
            menu.addItem (GridEditorComponent::clearRoleId, "Clear role");
            return menu;
        }

        juce::PopupMenu makeSelectByRoleMenu()
        {
            juce::PopupMenu menu;
            menu.addItem (GridEditorComponent::selectRoleBaseId + 0, "Select Anchor");
            menu.addItem (GridEditorComponent::selectRoleBaseId + 1, "Select Support");
            menu.addItem (GridEditorComponent::selectRoleBaseId + 2, "Select Fill");
            menu.addItem (GridEditorComponent::selectRoleBaseId + 3, "Select Accent");
            return menu;
        }

        juce::PopupMenu makeFillMenu()
        {
            juce::PopupMenu menu;
            // The id carries the spacing itself, not an index: "Fill every 8" is fillBaseId + 8,
            // and the handler subtracts the base to get 8 steps. A larger spacing must keep its id
            // below roleBaseId, where the fill range ends.
            for (const auto every : { 2, 4, 8, 16 })
                menu.addItem (GridEditorComponent::fillBaseId + every, "Fill every " + juce::String (every));
            return menu;
        }

        // Shared by the note menu and by the empty-space menu when something is selected. The
        // handler runs these commands without a lane or a press position.
        void addEditItems (juce::PopupMenu& menu)
        {
            menu.addItem (GridEditorComponent::duplicateId, "Duplicate");
            menu.addItem (GridEditorComponent::repeatTwiceId, "Repeat x2");
            menu.addItem (GridEditorComponent::velocityUpId, "Velocity +10");
            menu.addItem (GridEditorComponent::velocityDownId, "Velocity -10");
            menu.addItem (GridEditorComponent::nudgeLeftId, "Nudge Left");
            menu.addItem (GridEditorComponent::nudgeRightId, "Nudge Right");
        }
    } // namespace

    // Returns 0 for empty space or a lane that cannot be edited, 1 for a single note and 2 for a
    // press on a member of a larger selection. It is more than a query: result 1 makes the pressed
    // note the whole selection, while 0 leaves the selection as it was.
    int GridEditorComponent::getContextMenuMode (juce::Point<int> point, const std::optional<juce::String>& laneId)
    {
        if (laneId.has_value() && ! isLaneEditable (*laneId))
            return 0;

        const auto hit = laneId.has_value() ? hitTestNoteInLane (point, *laneId) : hitTestNote (point);

        if (! hit.has_value())
            return 0;

        // Pruning can drop entries, so it has to come before size() is compared. One stale
        // reference beside a single live note would otherwise give mode 2.
        pruneSelection();

        if (isNoteSelected (*hit) && selection.size() >= 2)
            return 2;

        selectOnly (*hit);
        return 1;
    }

    // Modes 1 and 2 give the note menu, any other value the menu for empty space. Without a lane
    // under the press, the lane commands refer to the current lane, the same fallback that
    // handleContextMenuResult uses; the two must agree or the labels would describe another lane
    // than the one changed.
    juce::PopupMenu GridEditorComponent::buildContextMenu (int mode, const std::optional<juce::String>& laneId) const
    {
        juce::PopupMenu menu;
        const auto menuLane = laneId.value_or (currentLaneId);

        juce::PopupMenu laneView;
        // The ticks follow laneDensity 0, 1 and 2, and the handler gets that number back as itemId
        // - compactId. The three ids must stay consecutive and in this order.
        laneView.addItem (compactId, "Compact", true, laneDensity == 0);
        laneView.addItem (normalId, "Normal", true, laneDensity == 1);
        laneView.addItem (largeId, "Large", true, laneDensity == 2);
        laneView.addSeparator();
        laneView.addItem (collapseId, isLaneCollapsed (menuLane) ? "Expand Lane" : "Collapse Lane");
        laneView.addItem (pinId, isLanePinned (menuLane) ? "Unpin Lane" : "Pin Lane to Top");
        laneView.addItem (expandAllId, "Expand All Lanes", ! collapsedLanes.empty());
        laneView.addItem (unpinAllId, "Unpin All Lanes", ! pinnedLanes.empty());
        laneView.addSeparator();
        laneView.addItem (focusId, "Focus This Lane", true, isFocusedLane (menuLane));
        laneView.addItem (clearFocusId, "Clear Lane Focus", focusedLane.has_value());
        laneView.addSeparator();
        laneView.addItem (muteId, isLaneEditorMuted (menuLane) ? "Unmute Lane" : "Mute Lane (Editor Only)");
        laneView.addItem (clearMutesId, "Clear All Editor Mutes", ! editorMutedLanes.empty());
        laneView.addSeparator();
        laneView.addItem (autoCollapseId, "Auto-Collapse Helper Lanes", true, autoCollapseHelperLanes);
        laneView.addItem (applyAutoCollapseId, "Apply Auto-Collapse Now");
        laneView.addSeparator();
        laneView.addItem (strongAccentsId, "Strong Bar/Beat Accents", true, strongBarBeatAccents);
        laneView.addItem (groupTintId, "Group Tint", true, groupTint);

        if (mode == 1 || mode == 2)
        {
            menu.addItem (cutId, "Cut");
            menu.addItem (copyId, "Copy");
            addEditItems (menu);
            menu.addItem (deleteId, "Delete");

            // A split needs one note and a position inside it, so a larger selection does not
            // offer it.
            if (mode == 1)
                menu.addItem (splitId, "Split");

            menu.addSeparator();
            menu.addSubMenu ("Semantic Role", makeRoleMenu());
            menu.addSubMenu ("Select By Role", makeSelectByRoleMenu());
            menu.addSubMenu ("Fill Notes", makeFillMenu(), laneId.has_value());

            if (menuLane.isNotEmpty())
                menu.addSubMenu ("Lane View", laneView);

            menu.addItem (createRollId, "Create Roll", hasRollDivisor());

            juce::PopupMenu advancedRoll;
            const auto divisors = getRollDivisors();
            // The divisor travels in the id: "Divide x3" is divideBaseId + 3.
            for (const auto n : divisors)
                advancedRoll.addItem (divideBaseId + n, "Divide x" + juce::String (n));

            menu.addSubMenu ("Advanced Roll", advancedRoll, ! divisors.empty());
            return menu;
        }

        menu.addItem (pasteId, "Paste", ! clipboard.empty());

        if (! selection.empty())
        {
            menu.addSeparator();
            addEditItems (menu);
        }

        if (laneId.has_value())
            menu.addSubMenu ("Fill Notes", makeFillMenu());

        if (menuLane.isNotEmpty())
            menu.addSubMenu ("Lane View", laneView);

        menu.addSubMenu ("Select By Role", makeSelectByRoleMenu());

        auto anyNotes = false;
        // A displayed lane without a track counts as having no notes, so Select All is greyed out
        // when no displayed lane holds one.
        for (const auto& id : getDisplayLaneIds())
            if (const auto* track = project.findTrackForLane (id))
                anyNotes = anyNotes || ! track->notes.empty();

        menu.addItem (selectAllId, "Select All", anyNotes);
        menu.addItem (deselectId, "Deselect", ! selection.empty());
        return menu;
    }

    void GridEditorComponent::buildGridContextMenu (juce::Point<int> point, std::optional<juce::String> laneId)
    {
        // The mode has to be found before the menu is built, because finding it may replace the
        // selection that buildContextMenu reads.
        const auto mode = getContextMenuMode (point, laneId);
        auto menu = buildContextMenu (mode, laneId);

        // The callback may run after the editor has been deleted. SafePointer then turns null,
        // where a captured this would dangle.
        juce::Component::SafePointer<GridEditorComponent> safeThis (this);
        presentMenu (std::move (menu), [safeThis, laneId, point] (int result)
                     {
                         if (safeThis != nullptr)
                             safeThis->handleContextMenuResult (result, laneId, point); });
    }

    // Takes the lane and point of the original press, as the pointer has moved on to the menu
    // since. The result tells whether the command took effect; plain toggles and Deselect report
    // true regardless.
    bool GridEditorComponent::handleContextMenuResult (int itemId, const std::optional<juce::String>& laneId, juce::Point<int> point)
    {
        // JUCE reports 0 when a menu is closed without a choice.
        if (itemId <= 0)
            return false;

        const auto menuLane = laneId.value_or (currentLaneId);

        switch (itemId)
        {
            case cutId:
                return copySelection (true);
            case copyId:
                return copySelection (false);
            case duplicateId:
                return duplicateSelection (1);
            case repeatTwiceId:
                return duplicateSelection (2);
            case deleteId:
                return deleteSelectedNotes();
            case selectAllId:
                return selectAllNotes();
            case deselectId:
                clearSelection();
                repaint();
                return true;
            case pasteId:
                return pasteClipboard();
            case splitId:
            {
                if (! laneId.has_value())
                    return false;

                // The note is looked up again from the press position, since only the lane and the
                // point were kept while the menu was open.
                const auto hit = hitTestNoteInLane (point, *laneId);

                if (! hit.has_value() || ! splitNoteAt (*hit, pixelToTick (point.x)))
                    return false;

                notifyLaneChanged (*laneId);
                repaint();
                return true;
            }
            case createRollId:
                return createRoll();
            case velocityUpId:
                return adjustSelectedVelocity (10);
            case velocityDownId:
                return adjustSelectedVelocity (-10);
            case nudgeLeftId:
                return nudgeSelection (-1);
            case nudgeRightId:
                return nudgeSelection (1);
            case clearRoleId:
                return setSelectionRole ({});
            case compactId:
            case normalId:
            case largeId:
                setLaneDensity (itemId - compactId);
                return true;
            case collapseId:
                return setLaneCollapsed (menuLane, std::nullopt);
            case expandAllId:
            {
                // Read before the call, because afterwards it could no longer tell whether there
                // was anything to expand.
                const auto any = ! collapsedLanes.empty();
                expandAllLanes();
                return any;
            }
            case groupTintId:
                groupTint = ! groupTint;
                markBackgroundDirty();
                repaint();
                return true;
            case autoCollapseId:
                autoCollapseHelperLanes = ! autoCollapseHelperLanes;
                return true;
            case applyAutoCollapseId:
                return applyAutoCollapse();
            case strongAccentsId:
                strongBarBeatAccents = ! strongBarBeatAccents;
                markBackgroundDirty();
                repaint();
                return true;
            case pinId:
                return setLanePinned (menuLane, std::nullopt);
            case unpinAllId:
            {
                const auto any = ! pinnedLanes.empty();
                clearPinnedLanes();
                return any;
            }
            case focusId:
                return setFocusedLane (menuLane);
            case clearFocusId:
                return setFocusedLane (std::nullopt);
            case muteId:
                return setLaneEditorMuted (menuLane, std::nullopt);
            case clearMutesId:
            {
                const auto any = ! editorMutedLanes.empty();
                clearEditorMutes();
                return any;
            }
            default:
                break;
        }

        // Reached only by ids without a case above. The tests depend on divideBaseId < fillBaseId
        // < roleBaseId; the divide range leaves out its base, so the divisor is at least 1.
        if (itemId > divideBaseId && itemId < fillBaseId)
            return divideSelectedNotes (itemId - divideBaseId);

        if (itemId >= fillBaseId && itemId < roleBaseId)
        {
            const auto every = itemId - fillBaseId;
            // "Fill every 4" gives 4 * ticksPerStep; a value of 0 or 1 falls back to one step, so
            // the interval is not zero.
            const auto interval = every > 1 ? every * ticksPerStep : ticksPerStep;

            if (loopEnabled)
                return fillLane (menuLane, loopRegion.startTick, loopRegion.endTick, interval);

            // Integer division drops the part of the bar before the press: two and a half bars in,
            // the fill starts at bar offset 2 and ends at 3, or at the pattern end if that comes
            // first.
            const auto barStart = pixelToTick (point.x) / ticksPerBar * ticksPerBar;
            return fillLane (menuLane, barStart, std::min (barStart + ticksPerBar, getPatternTicks()), interval);
        }

        if (itemId >= roleBaseId && itemId < roleBaseId + roleNames.size())
            return setSelectionRole (roleNames[itemId - roleBaseId]);

        if (itemId >= selectRoleBaseId && itemId < selectRoleBaseId + roleNames.size())
            return selectByRole (roleNames[itemId - selectRoleBaseId]);

        return false;
    }

    juce::PopupMenu GridEditorComponent::buildLoopMenu() const
    {
        juce::PopupMenu menu;
        menu.addItem (clearLoopId, "Clear Loop Region", loopEnabled);
        return menu;
    }

    void GridEditorComponent::handleLoopMenuResult (int itemId)
    {
        if (itemId != clearLoopId)
            return;

        // Only the flag is cleared; loopRegion keeps its ticks. Listeners are told by an empty
        // optional that no loop is active.
        loopEnabled = false;
        updateRegionState();

        if (onLoopRegionChanged)
            onLoopRegionChanged (std::nullopt);

        repaint();
    }
} // namespace dsg
