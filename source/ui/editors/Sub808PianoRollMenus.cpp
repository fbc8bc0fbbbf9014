/*
 * Builds the popup menus of the piano roll and turns a chosen item id back into a call on the
 * model. The note menu is made in steps: the press point gives a form, the form gives the items,
 * and the callback hands the result to handleMenuResult with the same point. The key and scale
 * menus of the header take a similar path through their own handlers. Builders and handlers share
 * no table, only the item ids, so an id or offset changed in a builder has to be changed in its
 * handler too.
 */
#include "ui/editors/Sub808PianoRollComponent.h"

#include "ui/editors/Sub808RollTexts.h"

namespace dsg
{
    namespace
    {
        // Each value is added to glideTimeBaseId to form an item id, so 0 ms gets the base id
        // itself and 80 ms gets glideTimeBaseId + 80.
        constexpr int glideTimeChoices[] { 0, 40, 80, 120, 200, 320 };
        // Upper bound for a glide time read back from an item id. The largest menu choice, 320,
        // lies well below it.
        constexpr int maxGlideTimeMs = 4000;

        juce::PopupMenu makeArticulationMenu()
        {
            juce::PopupMenu menu;
            menu.addItem (Sub808PianoRollComponent::toggleSlideId, "Toggle Slide");
            menu.addItem (Sub808PianoRollComponent::toggleLegatoId, "Toggle Legato");
            menu.addItem (Sub808PianoRollComponent::toggleGlideId, "Toggle Glide To Next");
            menu.addSeparator();
            menu.addItem (Sub808PianoRollComponent::makeLegatoId, "Make Legato To Next");
            menu.addItem (Sub808PianoRollComponent::clearLinksId, "Clear Link Flags");
            return menu;
        }

        // The items of a one-of-n choice, the current one ticked.
        juce::PopupMenu makeChoiceMenu (int firstId, const juce::StringArray& names, int current)
        {
            // Ids run on from firstId without gaps, so a handler recovers the index by subtracting
            // firstId. If current matches no index, no item is ticked.
            juce::PopupMenu menu;

            for (int i = 0; i < names.size(); ++i)
                menu.addItem (firstId + i, names[i], true, i == current);

            return menu;
        }
    } // namespace

    void Sub808PianoRollComponent::showSub808NoteMenu (juce::Point<int> point)
    {
        // The form has to be worked out before the menu is built, because getNoteMenuForm may
        // change the selection that the builder reads.
        const auto form = getNoteMenuForm (point);
        juce::Component::SafePointer<Sub808PianoRollComponent> safeThis (this);

        // The SafePointer becomes null if the component is deleted before the callback runs, which
        // a captured this would not show. The point is captured by value because Paste and Split
        // need the place of the press, not where the mouse is when an item is chosen.
        presentMenu (buildNoteMenu (form), std::nullopt, [safeThis, point] (int result)
                     {
                         if (safeThis != nullptr)
                             safeThis->handleMenuResult (result, point); });
    }

    // Chooses the menu form and, despite its name, can change the selection: an unselected note
    // under the point becomes the sole selected one. The menu's commands act on the selection, so
    // they then apply to the note that was pressed. A press on empty space leaves the selection as
    // it is.
    Sub808PianoRollComponent::NoteMenuForm Sub808PianoRollComponent::getNoteMenuForm (juce::Point<int> point)
    {
        const auto hit = hitTestNote (point);

        if (hit < 0)
            return NoteMenuForm::emptySpace;

        // A selected note that is the only one selected falls through to the single form, which
        // offers Split where the multi form offers Duplicate.
        if (model.isSelected (hit) && model.getSelectedIndices().size() >= 2)
            return NoteMenuForm::multiNote;

        if (! model.isSelected (hit))
            model.selectOnly (hit);

        return NoteMenuForm::singleNote;
    }

    juce::PopupMenu Sub808PianoRollComponent::buildNoteMenu (NoteMenuForm form) const
    {
        juce::PopupMenu menu;

        if (form == NoteMenuForm::emptySpace)
        {
            menu.addItem (pasteId, "Paste", ! model.getClipboard().empty());

            // Articulation items work on selected notes, so the submenu is left out on empty space
            // when nothing is selected.
            if (! model.getSelectedIndices().empty())
            {
                menu.addSubMenu ("Articulation", makeArticulationMenu());
                menu.addSeparator();
            }

            menu.addItem (selectAllId, "Select All", ! model.getNotes().empty());
            menu.addItem (deselectId, "Deselect", ! model.getSelectedIndices().empty());
            showSub808LaneSettingsMenu (menu);
            return menu;
        }

        menu.addItem (cutId, "Cut");
        menu.addItem (copyId, "Copy");

        if (form == NoteMenuForm::multiNote)
            menu.addItem (duplicateId, "Duplicate");

        menu.addItem (deleteId, "Delete");

        if (form == NoteMenuForm::singleNote)
            menu.addItem (splitId, "Split");

        menu.addSeparator();
        menu.addSubMenu ("Articulation", makeArticulationMenu());

        // The divisors decide what the selection can be split into. Create Roll is a shortcut for
        // dividing by 2 and is enabled only if 2 is among them; an empty list greys out the
        // Advanced Roll submenu as well.
        const auto divisors = model.getRollDivisors();
        menu.addItem (createRollId, "Create Roll", std::find (divisors.begin(), divisors.end(), 2) != divisors.end());

        juce::PopupMenu advanced;
        // The divisor travels inside the id: x3 becomes divideBaseId + 3. Each sum has to stay
        // below toggleSlideId, or handleMenuResult would not take it for a divide.
        for (const auto n : divisors)
            advanced.addItem (divideBaseId + n, "Divide x" + juce::String (n));

        menu.addSubMenu ("Advanced Roll", advanced, ! divisors.empty());
        showSub808LaneSettingsMenu (menu);
        return menu;
    }

    // Appends the lane submenu to a menu that the caller owns and shows nothing itself. Both forms
    // of the note menu end with it.
    void Sub808PianoRollComponent::showSub808LaneSettingsMenu (juce::PopupMenu& menu) const
    {
        const auto& settings = model.getLaneSettings();
        juce::PopupMenu lane;

        lane.addItem (monoId, settings.mono ? "Mono: On" : "Mono: Off");
        lane.addItem (cutItselfId, settings.cutItself ? "Cut Itself: On" : "Cut Itself: Off");
        lane.addSubMenu ("Overlap Mode", makeChoiceMenu (overlapBaseId, { "Retrigger", "Legato", "Glide" }, settings.overlapMode));
        lane.addSubMenu ("Scale Snap", makeChoiceMenu (scaleSnapBaseId, { "Off", "Highlight Only", "Force To Scale" }, settings.scaleSnapPolicy));

        juce::PopupMenu glide;
        // A glide time that is not among the choices, such as 100 ms, leaves every item unticked.
        for (const auto ms : glideTimeChoices)
            glide.addItem (glideTimeBaseId + ms, juce::String (ms) + " ms", true, settings.glideTimeMs == ms);

        lane.addSubMenu ("Glide Time", glide);

        menu.addSeparator();
        menu.addSubMenu ("Lane Settings", lane);
    }

    // Maps an item id to its action by testing id ranges first and single ids last, so the order
    // of the id constants matters. Returns false for a dismissed menu, an unknown id or a split
    // that fails; most edits pass on the model's own answer.
    bool Sub808PianoRollComponent::handleMenuResult (int itemId, juce::Point<int> point)
    {
        // JUCE reports 0 when a menu is dismissed without a choice.
        if (itemId <= 0)
            return false;

        // Lane settings fill two ranges: monoId up to the third scale snap item, and everything
        // from glideTimeBaseId upwards. The glide range is open at the top because its ids carry
        // milliseconds.
        if ((itemId >= monoId && itemId <= scaleSnapBaseId + 2) || itemId >= glideTimeBaseId)
        {
            // Works on a copy and hands it to the model whole. The chain below relies on ascending
            // bases: overlap ids lie under scaleSnapBaseId, and scale snap ids under
            // glideTimeBaseId. Choosing "Glide", the third overlap item, gives overlapBaseId + 2
            // and so mode 2.
            auto settings = model.getLaneSettings();

            if (itemId == monoId)
                settings.mono = ! settings.mono;
            else if (itemId == cutItselfId)
                settings.cutItself = ! settings.cutItself;
            else if (itemId < scaleSnapBaseId)
                settings.overlapMode = itemId - overlapBaseId;
            else if (itemId < glideTimeBaseId)
                settings.scaleSnapPolicy = itemId - scaleSnapBaseId;
            else
                settings.glideTimeMs = std::min (itemId - glideTimeBaseId, maxGlideTimeMs);

            model.chooseLaneSettings (settings);

            // The callback gets the settings read back from the model, not the local copy. It also
            // runs when the item already ticked is chosen again.
            if (onLaneSettingsChanged)
                onLaneSettingsChanged (model.getLaneSettings());

            return true;
        }

        if (itemId > divideBaseId && itemId < toggleSlideId)
            return model.divideSelectedNotes (itemId - divideBaseId);

        switch (itemId)
        {
            case cutId:
                return model.copySelection (true);
            case copyId:
                return model.copySelection (false);
            case pasteId:
                model.setPasteTick (geometry().tickAtX (point.x));
                return model.pasteClipboard();
            case duplicateId:
                return model.duplicateSelection();
            case deleteId:
                return model.deleteSelectedNotes();
            case selectAllId:
                return model.selectAll();
            case deselectId:
                model.deselectAll();
                return true;
            case splitId:
            {
                // The note is looked up again at the saved point when the item is chosen, so no
                // index has to stay valid while the menu is open. Passing false asks for the
                // snapped tick without the Alt override that the Cut tool allows.
                const auto hit = hitTestNote (point);

                if (hit < 0 || ! model.splitNoteAt (hit, model.snapTick (geometry().tickAtX (point.x), false)))
                    return false;

                model.publishNotes();
                return true;
            }
            case createRollId:
                return model.divideSelectedNotes (2);
            case toggleSlideId:
                return model.toggleSlide();
            case toggleLegatoId:
                return model.toggleLegato();
            case toggleGlideId:
                return model.toggleGlideToNext();
            case makeLegatoId:
                return model.makeLegatoToNext();
            case clearLinksId:
                return model.clearLinkFlags();
            default:
                return false;
        }
    }

    //==============================================================================
    juce::PopupMenu Sub808PianoRollComponent::buildKeyMenu() const
    {
        juce::StringArray names;
        for (int key = 0; key < Sub808EditModel::keyCount; ++key)
            names.add (sub808text::keyName (key));

        // Ids start at 1 because 0 means dismissed. Key index 3 becomes id 4, and
        // handleKeyMenuResult subtracts 1 to get 3 again.
        return makeChoiceMenu (1, names, model.getGuideKeyRoot());
    }

    juce::PopupMenu Sub808PianoRollComponent::buildScaleMenu() const
    {
        juce::StringArray names;
        for (int scale = 0; scale < Sub808EditModel::guideScaleCount; ++scale)
            names.add (sub808text::scaleName (scale));

        return makeChoiceMenu (1, names, model.getGuideScale());
    }

    void Sub808PianoRollComponent::handleKeyMenuResult (int itemId)
    {
        if (itemId >= 1 && itemId <= Sub808EditModel::keyCount)
            model.chooseGuideKeyRoot (itemId - 1);
    }

    void Sub808PianoRollComponent::handleScaleMenuResult (int itemId)
    {
        // The range check drops the 0 of a dismissed menu, so the scale stays as it was.
        if (itemId >= 1 && itemId <= Sub808EditModel::guideScaleCount)
            model.chooseGuideScale (itemId - 1);
    }

    void Sub808PianoRollComponent::showHeaderMenu (HeaderControl control)
    {
        const auto isKey = control == HeaderControl::keyRoot;
        juce::Component::SafePointer<Sub808PianoRollComponent> safeThis (this);

        // isKey is captured by value so that the result reaches the handler belonging to the menu
        // that was built, since both menus use the same ids from 1.
        presentMenu (isKey ? buildKeyMenu() : buildScaleMenu(), geometry().headerControlBounds (control), [safeThis, isKey] (int result)
                     {
                         if (safeThis == nullptr)
                             return;

                         if (isKey)
                             safeThis->handleKeyMenuResult (result);
                         else
                             safeThis->handleScaleMenuResult (result); });
    }
} // namespace dsg
