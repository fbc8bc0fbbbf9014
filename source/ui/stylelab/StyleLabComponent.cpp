/*
 * Runs the Style Lab panel around one working state, with a captured draft held beside it. A
 * control's handler stores its edit in the state, refreshes what depends on it, and ends in
 * updateReferenceNotes(), which publishes the state. Loading runs the other way, from state to
 * controls, under a flag that keeps the handlers quiet. Lane rows mirror the designer lanes by
 * position, so a change in their number calls for a rebuild. Capture, save, apply and runtime
 * lookup go through callbacks that may be unset, and each is tested before it is called.
 */
#include "ui/stylelab/StyleLabComponent.h"

#include "library/ReferenceLibrary.h"
#include "ui/stylelab/StyleLabDesigner.h"
#include "ui/stylelab/StyleLabPanelTexts.h"
#include "ui/stylelab/StyleLabStyle.h"
#include "ui/stylelab/StyleLabWindows.h"
#include "ui/widgets/Fonts.h"

namespace dsg
{
    namespace
    {
        namespace colours
        {
            // The first byte is alpha: the wash starts at 0x5a, about 35 percent opaque, and ends
            // at 0, so it fades into the card without an edge.
            const juce::Colour washTop { 0x5a5a8ad2 };
            const juce::Colour washEnd { 0x000e1116 };
            const juce::Colour caption { 0xffb6beca };
            const juce::Colour value { 0xffc4ccd6 };
            const juce::Colour sliderTrack { 0xff5480bc };
            const juce::Colour sliderThumb { 0xffd8e4f4 };
        } // namespace colours

        // The mood and density lists are added with ids from 1, so this is the id of their first
        // entry. JUCE keeps 0 for "no item selected".
        constexpr int unspecifiedId = 1;
        constexpr int captionHeight = 18;
        constexpr int controlHeight = 24;

        const char* const initialStatus = "Ready. Capture the current pattern when you want to refresh the Style Lab draft.";

        void styleEditor (juce::TextEditor& editor)
        {
            // Single-line, with Return not starting a new line, so that the Return key reaches
            // onReturnKey, where the tags and notes are committed.
            editor.setMultiLine (false);
            editor.setReturnKeyStartsNewLine (false);
            styleStyleLabTextField (editor, juce::Colour (0xff1e232c), juce::Colour (0xff364050), juce::Colour (0xffdce4ee));
        }

        void styleSlider (juce::Slider& slider, double maximum, bool withValueBox)
        {
            slider.setSliderStyle (juce::Slider::LinearHorizontal);
            // The flag picks the lower limit as well as the text box: with a box the range starts
            // at 60, without one at 0. The tempo sliders thus run from 60 to 180 and priority from
            // 0 to 100, in whole steps.
            slider.setRange (withValueBox ? 60.0 : 0.0, maximum, 1.0);

            if (withValueBox)
                slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 56, 20);
            else
                slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

            slider.setColour (juce::Slider::trackColourId, colours::sliderTrack);
            slider.setColour (juce::Slider::thumbColourId, colours::sliderThumb);
        }

        // Selects the item with the text, or shows the text with no item selected.
        void showText (juce::ComboBox& box, const juce::String& text)
        {
            box.setText (text, juce::dontSendNotification);
        }

        // The text of a mood or density selector: empty for "Unspecified".
        juce::String choiceOrEmpty (const juce::ComboBox& box)
        {
            // JUCE reports id 0 for text that matches no item, so such text reads as empty here
            // too.
            return box.getSelectedId() > unspecifiedId ? box.getText() : juce::String();
        }

        // A caption of 18 over a control of 24, at the top of the given column.
        void placeField (juce::Rectangle<int> column, juce::Rectangle<int>& caption, juce::Rectangle<int>& control)
        {
            // The column is a copy, so cutting it up leaves the caller's rectangle alone. It needs
            // a height of 42; in a lower one the control shrinks first.
            caption = column.removeFromTop (captionHeight);
            control = column.removeFromTop (controlHeight);
        }
    } // namespace

    //==============================================================================
    StyleLabPanelLayout stylelab_panel::layoutFor (juce::Rectangle<int> bounds)
    {
        // Each removeFromTop() or removeFromLeft() cuts its strip off what is left, so the order
        // of the statements is the order on screen. Moving one shifts everything after it.
        StyleLabPanelLayout l;
        auto area = bounds.reduced (28, 24);
        const auto w = area.getWidth();

        l.title = area.removeFromTop (32);
        l.intro = area.removeFromTop (22);
        auto noteRow = area.removeFromTop (22);
        // The note leaves 220 for the draft status but keeps at least 240 itself, and no more than
        // the row has. A width of 1000 gives 780 and 220, 400 gives 240 and 160, and 200 gives the
        // note all of it.
        l.referenceNote = noteRow.removeFromLeft (juce::jmin (w, juce::jmax (240, w - 220)));
        l.draftStatus = noteRow;
        area.removeFromTop (10);

        auto block = area.removeFromTop (metadataBlockHeight);
        // Five equal columns with four gaps of 12, hence the 48. A width of 1048 gives columns of
        // 200. The division rounds down, so up to 4 pixels stay unused at the right, and a width
        // below 48 gives 0 rather than a negative column.
        const auto c = juce::jmax (0, (w - 48) / 5);
        constexpr int gap = 12;

        auto row = block.removeFromTop (fieldRowHeight);
        block.removeFromTop (fieldRowGap);
        // Holds row by reference, so it follows when row is assigned the second strip below, and
        // each call takes the next column from whatever is left there.
        const auto nextColumn = [&row] (int width)
        { return takeFromLeft (row, width, gap); };

        placeField (nextColumn (c), l.genreCaption, l.genre);
        placeField (nextColumn (c), l.substyleCaption, l.substyle);
        placeField (nextColumn (c), l.barsCaption, l.bars);
        placeField (nextColumn (c), l.tempoMinCaption, l.tempoMin);
        placeField (nextColumn (c), l.tempoMaxCaption, l.tempoMax);

        row = block.removeFromTop (fieldRowHeight);
        block.removeFromTop (fieldRowGap);
        // Tags take two columns and the gap between them, 412 when c is 200, so that the three
        // fields after it line up with the bars and tempo columns above.
        placeField (nextColumn (2 * c + gap), l.tagsCaption, l.tags);
        placeField (nextColumn (c), l.moodCaption, l.mood);
        placeField (nextColumn (c), l.densityCaption, l.density);
        juce::Rectangle<int> priorityControl;
        placeField (nextColumn (c), l.priorityCaption, priorityControl);
        // The number takes up to 34 pixels from the right of the priority column, and the slider
        // gets the rest. This cut must come before the slider's rectangle is stored.
        l.priorityValue = priorityControl.removeFromRight (juce::jmin (c, 34));
        l.priority = priorityControl;

        placeField (block.removeFromTop (fieldRowHeight), l.notesCaption, l.notes);

        area.removeFromTop (8);
        auto buttons = area.removeFromTop (30);
        l.capture = takeFromLeft (buttons, 172, 8);
        l.addLane = takeFromLeft (buttons, 110, 8);
        l.resetLayout = takeFromLeft (buttons, 108, 8);
        l.browse = takeFromLeft (buttons, 148, 8);
        l.save = takeFromLeft (buttons, 180, 12);
        // The status text gets what the five buttons leave, less 24 at its right end: 286 left
        // over gives 262. The clamp keeps the width at 0 when the buttons use up the row.
        l.status = buttons.withWidth (juce::jmax (0, buttons.getWidth() - 24));

        // The lanes come last because they take all the remaining height, which may be none in a
        // low panel.
        area.removeFromTop (8);
        l.laneViewport = area;
        return l;
    }

    juce::Rectangle<int> stylelab_panel::laneContainerBounds (int viewportWidth, int rowCount)
    {
        // Stays 18 narrower than the viewport to leave room at the right, where the vertical
        // scroll bar sits: 600 gives 582. The height counts one pitch per row and may exceed the
        // viewport, which then scrolls.
        return { 0, 0, juce::jmax (0, viewportWidth - 18), lane_row::pitch * juce::jmax (0, rowCount) };
    }

    //==============================================================================
    StyleLabComponent::StyleLabComponent (const StyleLabState& initialState, const StyleLabDraftState& initialDraft, SubstyleProvider provider)
        : state (initialState)
        , baselineState (initialState)
        , draft (initialDraft)
        , substyleNamesForGenre (std::move (provider))
    {
        titleLabel.setText ("Style Lab", juce::dontSendNotification);
        titleLabel.setFont (makeFont (24.0f, true));
        titleLabel.setColour (juce::Label::textColourId, juce::Colours::white);
        introLabel.setText ("Current Pattern, Style Lab Draft, and saved references are separate. Draft updates only when you capture it.", juce::dontSendNotification);
        introLabel.setColour (juce::Label::textColourId, stylelab_status::neutral);
        referenceNoteLabel.setText ("[REFERENCE NOTE] Lane Layout Designer stays reference-only. Save Reference exports the current runtime lane model from PatternProject; designer lane edits stay secondary metadata until applied.",
                                    juce::dontSendNotification);
        referenceNoteLabel.setColour (juce::Label::textColourId, stylelab_status::warning);
        draftStatusLabel.setJustificationType (juce::Justification::centredRight);

        for (auto* c : std::initializer_list<juce::Component*> { &titleLabel, &introLabel, &referenceNoteLabel, &draftStatusLabel })
            addAndMakeVisible (c);

        const std::pair<juce::Label*, const char*> captions[] = { { &genreCaption, "Genre" }, { &substyleCaption, "Substyle" }, { &barsCaption, "Bars" }, { &tempoMinCaption, "Tempo Min" }, { &tempoMaxCaption, "Tempo Max" }, { &tagsCaption, "Tags" }, { &moodCaption, "Mood" }, { &densityCaption, "Density" }, { &priorityCaption, "Priority" } };

        for (const auto& [label, text] : captions)
        {
            label->setText (text, juce::dontSendNotification);
            label->setColour (juce::Label::textColourId, colours::caption);
            addAndMakeVisible (label);
        }

        priorityValueLabel.setJustificationType (juce::Justification::centredRight);
        priorityValueLabel.setColour (juce::Label::textColourId, colours::value);
        notesCaption.setText ("Authoring Notes", juce::dontSendNotification);
        notesCaption.setColour (juce::Label::textColourId, colours::caption);

        // The lists and slider ranges must be set before the state is loaded: a text can select an
        // item just when the item exists, and a slider clips a value to its current range.
        genreBox.addItemList (styleLabGenreChoices(), 1);
        barsBox.addItemList (styleLabBarChoices(), 1);
        styleSlider (tempoMinSlider, 180.0, true);
        styleSlider (tempoMaxSlider, 180.0, true);
        styleEditor (tagsEditor);
        moodBox.addItemList (styleLabMoodChoices(), 1);
        densityBox.addItemList (styleLabDensityChoices(), 1);
        styleSlider (prioritySlider, 100.0, false);
        styleEditor (notesEditor);

        statusLabel.setJustificationType (juce::Justification::centredLeft);
        statusLabel.setColour (juce::Label::textColourId, stylelab_status::neutral);
        statusLabel.setText (initialStatus, juce::dontSendNotification);

        laneViewport.setScrollBarsShown (true, false);
        // The false keeps ownership here. The container is a member, so a viewport that deleted it
        // would free memory it does not own.
        laneViewport.setViewedComponent (&laneRowsContainer, false);

        for (auto* c : std::initializer_list<juce::Component*> { &priorityValueLabel, &notesCaption, &genreBox, &substyleBox, &barsBox, &tempoMinSlider, &tempoMaxSlider, &tagsEditor, &moodBox, &densityBox, &prioritySlider, &notesEditor, &captureButton, &addLaneButton, &resetLayoutButton, &browseButton, &saveButton, &statusLabel, &laneViewport })
            addAndMakeVisible (c);

        // The handlers are already in place when the state is loaded, and isUpdatingControls keeps
        // them silent during it. The rows come last, because building them ends in resized(),
        // which lays out the whole panel.
        installControlHandlers();
        loadStateIntoControls();
        updateDraftStatusLabel();
        buildDesignerLaneRows();
    }

    StyleLabComponent::~StyleLabComponent()
    {
        // Rows going away must not report a last edit into a panel that is half destroyed.
        for (auto& row : laneRows)
            row->clearCallbacks();

        // Takes the container out while both components still exist, so the order in which the
        // members are destroyed does not matter.
        laneViewport.setViewedComponent (nullptr, false);
    }

    // Each control handler returns at once while isUpdatingControls is set. Without that test, a
    // notification during a load could write half-loaded controls back into the state and publish
    // it.
    void StyleLabComponent::installControlHandlers()
    {
        genreBox.onChange = [this]
        {
            if (isUpdatingControls)
                return;

            // The genre must be stored first, because refreshSubstyleChoices() reads it from the
            // state. That call may also replace the substyle, so the state is published after it,
            // with both values settled.
            state.genre = genreBox.getText();
            refreshSubstyleChoices();
            updateReferenceNotes();
        };
        substyleBox.onChange = [this]
        {
            if (isUpdatingControls)
                return;

            state.substyle = substyleBox.getText();
            updateReferenceNotes();
        };
        barsBox.onChange = [this]
        {
            if (isUpdatingControls)
                return;

            state.bars = barsFromChoiceText (barsBox.getText());
            updateReferenceNotes();
        };

        const auto tempoChanged = [this]
        {
            if (isUpdatingControls)
                return;

            // The sliders may cross. With the minimum dragged to 150 and the maximum at 120, the
            // state gets 120 to 150, and the reload puts the sorted values back into the sliders.
            // The reload sends no notifications, so this handler does not run again.
            const auto a = juce::roundToInt (tempoMinSlider.getValue());
            const auto b = juce::roundToInt (tempoMaxSlider.getValue());
            state.tempoMin = juce::jmin (a, b);
            state.tempoMax = juce::jmax (a, b);
            loadStateIntoControls();
            updateReferenceNotes();
        };
        tempoMinSlider.onValueChange = tempoChanged;
        tempoMaxSlider.onValueChange = tempoChanged;

        const auto tagsCommitted = [this]
        {
            if (isUpdatingControls)
                return;

            state.tags = parseStyleLabTags (tagsEditor.getText());
            updateReferenceNotes();
        };
        // Typing alone changes nothing in the state: Return or leaving the field commits the text.
        // Doing both commits the same tags twice, which gives the same result.
        tagsEditor.onReturnKey = tagsCommitted;
        tagsEditor.onFocusLost = tagsCommitted;

        moodBox.onChange = [this]
        {
            if (isUpdatingControls)
                return;

            // "Unspecified" is stored as an empty text, which loadStateIntoControls() turns back
            // into that entry.
            state.mood = choiceOrEmpty (moodBox);
            updateReferenceNotes();
        };
        densityBox.onChange = [this]
        {
            if (isUpdatingControls)
                return;

            state.densityProfile = choiceOrEmpty (densityBox);
            updateReferenceNotes();
        };
        prioritySlider.onValueChange = [this]
        {
            if (isUpdatingControls)
                return;

            state.referencePriority = juce::roundToInt (prioritySlider.getValue());
            // This slider has no text box, so its number is a separate label that must be updated
            // here and on each load.
            priorityValueLabel.setText (juce::String (state.referencePriority), juce::dontSendNotification);
            updateReferenceNotes();
        };

        const auto notesCommitted = [this]
        {
            if (isUpdatingControls)
                return;

            // Trims what is stored, not what is shown. The editor keeps its outer spaces until the
            // next load writes the state back.
            state.authoringNotes = notesEditor.getText().trim();
            updateReferenceNotes();
        };
        notesEditor.onReturnKey = notesCommitted;
        notesEditor.onFocusLost = notesCommitted;

        captureButton.onClick = [this]
        { captureStyleLabDraft(); };
        saveButton.onClick = [this]
        { saveStyleLabDraftAsReference(); };
        browseButton.onClick = [this]
        { browseReferences(); };
        addLaneButton.onClick = [this]
        { addCustomDesignerLane(); };
        resetLayoutButton.onClick = [this]
        { resetDesignerLaneLayout(); };
    }

    //==============================================================================
    void StyleLabComponent::loadStateIntoControls()
    {
        // The genre goes in first, because the substyle list depends on it.
        // refreshSubstyleChoices() raises the flag for itself and then puts back the value it
        // found, so the flag is raised again for the remaining controls.
        isUpdatingControls = true;
        showText (genreBox, state.genre);
        isUpdatingControls = false;

        refreshSubstyleChoices();

        isUpdatingControls = true;
        showText (barsBox, juce::String (state.bars));
        tempoMinSlider.setValue (state.tempoMin, juce::dontSendNotification);
        tempoMaxSlider.setValue (state.tempoMax, juce::dontSendNotification);
        tagsEditor.setText (formatStyleLabTags (state.tags), false);

        // Returns to the first entry before a text is shown, so that an empty mood does not leave
        // the previous one standing. A mood that is not in the list is still shown, as text
        // without a selected item. Density below works the same way.
        moodBox.setSelectedId (unspecifiedId, juce::dontSendNotification);
        if (state.mood.isNotEmpty())
            showText (moodBox, state.mood);

        densityBox.setSelectedId (unspecifiedId, juce::dontSendNotification);
        if (state.densityProfile.isNotEmpty())
            showText (densityBox, state.densityProfile);

        prioritySlider.setValue (state.referencePriority, juce::dontSendNotification);
        priorityValueLabel.setText (juce::String (state.referencePriority), juce::dontSendNotification);
        notesEditor.setText (state.authoringNotes, false);
        isUpdatingControls = false;
    }

    void StyleLabComponent::refreshSubstyleChoices()
    {
        // Changes the state as well as the controls: the genre may fall back to a default and the
        // substyle to one on offer. It does not publish either change; a handler that calls it
        // does so afterwards.
        const auto genre = styleLabGenreOrDefault (state.genre);
        // Calling an empty std::function throws, so a missing provider counts as offering no
        // names.
        const auto offered = substyleNamesForGenre ? substyleNamesForGenre (genre) : juce::StringArray();
        // Must be read before the box is cleared below. The state's substyle wins, and the box's
        // text is used just when the state has none.
        const auto wanted = state.substyle.isNotEmpty() ? state.substyle : substyleBox.getText();
        const auto selection = chooseSubstyle (offered, wanted);

        // Restores the previous flag value on leaving, not plain false, so a caller that already
        // raised the flag keeps it raised.
        const juce::ScopedValueSetter<bool> updating (isUpdatingControls, true);
        showText (genreBox, genre);
        substyleBox.clear (juce::dontSendNotification);

        // JUCE does not accept an empty item text, so such a name is skipped. Ids follow the
        // position in the list, so "A", "", "B" get 1 and 3; the shift by one avoids the reserved
        // id 0.
        for (int i = 0; i < selection.choices.size(); ++i)
            if (selection.choices[i].isNotEmpty())
                substyleBox.addItem (selection.choices[i], i + 1);

        showText (substyleBox, selection.chosen);
        // Writes back what the two boxes now show, so that state and controls agree even when the
        // wanted values were not available.
        state.genre = genre;
        state.substyle = selection.chosen;
    }

    void StyleLabComponent::updateDraftStatusLabel()
    {
        const auto status = draftStatusFor (draft);
        draftStatusLabel.setText (status.text, juce::dontSendNotification);
        draftStatusLabel.setColour (juce::Label::textColourId, status.colour);
        // Depends on there being a capture, not on unsaved changes, so a draft that is already
        // saved can be saved again.
        saveButton.setEnabled (draft.hasCapture);
    }

    void StyleLabComponent::updateReferenceNotes()
    {
        // Publishes before looking for a warning, so the listener is told of the edit in either
        // case. An empty note leaves the current status in place, which means that an old warning
        // stays until another message replaces it.
        if (onStateChanged)
            onStateChanged (state);

        const auto note = buildDesignerReferenceNotes (state);

        if (note.isNotEmpty())
            setStatus (note, stylelab_status::warning);
    }

    void StyleLabComponent::setStatus (const juce::String& text, juce::Colour colour)
    {
        statusLabel.setText (text, juce::dontSendNotification);
        statusLabel.setColour (juce::Label::textColourId, colour);
    }

    //==============================================================================
    void StyleLabComponent::captureStyleLabDraft()
    {
        if (! onCapturePattern)
        {
            setStatus ("Capture path is not connected.", stylelab_status::warning);
            return;
        }

        const auto project = onCapturePattern();

        // Both early returns come before the draft is touched, so a failed capture leaves the
        // previous draft in place and still able to be saved.
        if (! project.has_value())
        {
            setStatus ("Failed to capture the current pattern.", stylelab_status::warning);
            return;
        }

        // The qualifier is needed: without it the name finds this member function, which hides the
        // free function of the same name.
        dsg::captureStyleLabDraft (draft, *project);

        // The listener is told after the draft is filled, so it receives the captured content.
        if (onDraftChanged)
            onDraftChanged (draft);

        updateDraftStatusLabel();
        setStatus ("Current pattern captured into the Style Lab draft.", stylelab_status::success);
    }

    void StyleLabComponent::saveStyleLabDraftAsReference()
    {
        // The button is disabled in this case, but the test holds the rule for a direct call as
        // well.
        if (! draft.hasCapture)
        {
            setStatus ("No draft captured. Use Capture Current Pattern before saving.", stylelab_status::warning);
            return;
        }

        if (! onSaveReference)
        {
            setStatus ("Save path is not connected.", stylelab_status::warning);
            return;
        }

        setStatus ("Saving Style Lab draft as a reference...", stylelab_status::working);

        juce::String message;
        // The callback may fill message whether it succeeds or fails. Its text is then shown in
        // place of the general one.
        const auto saved = onSaveReference (state, draft, message);

        if (! saved)
        {
            setStatus (message.isNotEmpty() ? message : juce::String ("Failed to save Style Lab draft."), stylelab_status::warning);
            return;
        }

        // Reached just after a successful save. A failed one returns above, so the draft stays
        // marked as unsaved if it was.
        draft.hasUnsavedChanges = false;

        if (onDraftChanged)
            onDraftChanged (draft);

        updateDraftStatusLabel();
        setStatus (message.isNotEmpty() ? message : juce::String ("Draft saved as a reference."), stylelab_status::success);
    }

    std::unique_ptr<StyleLabReferenceBrowserComponent> StyleLabComponent::makeReferenceBrowser()
    {
        // Passing the member function routes the browser's apply request back to this panel, where
        // the state and its controls are updated together.
        return makeReferenceBrowserFor (*this, &StyleLabComponent::applyReferenceFromBrowser, "Editor apply path is not connected.");
    }

    void StyleLabComponent::browseReferences()
    {
        launchStyleLabWindow (makeReferenceBrowser(), referenceBrowserWindowSpec(), this);
    }

    bool StyleLabComponent::applyReferenceFromBrowser (const StyleLabReferenceRecord& record, juce::String& message)
    {
        if (! onApplyReference)
        {
            message = "Editor apply path is not connected.";
            return false;
        }

        // The callback works on a copy. If it fails after changing half of it, the panel's state,
        // its baseline and its controls are as they were.
        auto work = state;

        if (! onApplyReference (record, work, message))
            return false;

        state = work;
        // The applied reference becomes the new baseline, so a later layout reset without a
        // runtime state returns to its lanes, not to those the panel opened with.
        baselineState = work;
        loadStateIntoControls();
        // A full rebuild, because the reference may bring a different number of lanes. The message
        // is set after it and reports the finished change.
        buildDesignerLaneRows();
        setStatus (message, stylelab_status::success);
        return true;
    }

    //==============================================================================
    void StyleLabComponent::buildDesignerLaneRows()
    {
        // Destroys the existing rows, so it must not run inside a callback from one of them: the
        // row would be deleted while its own code is still running. The edits made in a row go
        // through refreshDesignerLaneRows(), which keeps the rows while their number fits.
        laneRowsContainer.removeAllChildren();
        laneRows.clear();

        for (size_t i = 0; i < state.designerLanes.size(); ++i)
        {
            auto row = std::make_unique<StyleLabLaneRowComponent>();
            laneRowsContainer.addAndMakeVisible (*row);
            connectRow (*row);
            laneRows.push_back (std::move (row));
        }

        // The counts match by now, so this call fills the rows and does not come back here. The
        // explicit resized() is needed because the panel's own size has not changed, and the new
        // rows would stay without bounds.
        refreshDesignerLaneRows();
        resized();
    }

    void StyleLabComponent::refreshDesignerLaneRows()
    {
        // Rows are filled by index, so the counts must agree first. The rebuild ends by calling
        // this method again with equal counts, which is why nothing is left to do here.
        if (laneRows.size() != state.designerLanes.size())
        {
            buildDesignerLaneRows();
            return;
        }

        juce::StringArray names;

        // Each row is handed the names of all lanes, its own included, so after a rename every row
        // must be refreshed, not just the edited one.
        for (const auto& lane : state.designerLanes)
            names.add (lane.laneName);

        const auto count = state.designerLanes.size();

        // The two flags say whether a lane exists before and after this one. Three lanes give
        // false and true, true and true, true and false; a single lane gets false twice.
        for (size_t i = 0; i < count; ++i)
            laneRows[i]->refreshFromLane (state.designerLanes[i], names, i > 0, i + 1 < count);
    }

    void StyleLabComponent::connectRow (StyleLabLaneRowComponent& row)
    {
        // Rows report the lane id rather than their index. They are reused by position, so after a
        // move the same row stands for another lane.
        row.onNameChanged = [this] (const juce::String& laneId, const juce::String& name)
        {
            // A refused rename changes nothing and publishes nothing.
            if (renameDesignerLane (state, laneId, name))
            {
                refreshDesignerLaneRows();
                updateReferenceNotes();
            }
        };
        // Group, dependency and priority edits pass false and leave the rows as they are; the core
        // flag passes true and has them refilled. Capturing the text by reference is enough, since
        // editDesignerLane() runs the edit before it returns.
        row.onGroupChanged = [this] (const juce::String& laneId, const juce::String& group)
        { editDesignerLane (laneId, false, [&group] (StyleLabDesignerLane& lane)
                            { lane.groupName = group; }); };
        row.onDependencyChanged = [this] (const juce::String& laneId, const juce::String& dependency)
        { editDesignerLane (laneId, false, [&dependency] (StyleLabDesignerLane& lane)
                            { lane.dependencyName = dependency; }); };
        row.onPriorityChanged = [this] (const juce::String& laneId, int priority)
        { editDesignerLane (laneId, false, [priority] (StyleLabDesignerLane& lane)
                            { lane.generationPriority = priority; }); };
        row.onCoreChanged = [this] (const juce::String& laneId, bool isCore)
        { editDesignerLane (laneId, true, [isCore] (StyleLabDesignerLane& lane)
                            { lane.isCore = isCore; }); };
        row.onMoveRequested = [this] (const juce::String& laneId, int step)
        { moveDesignerLane (laneId, step); };
        row.onMenuRequested = [this] (const juce::String& laneId, juce::Component& target)
        { showDesignerLaneMenu (laneId, target); };
    }

    void StyleLabComponent::editDesignerLane (const juce::String& laneId, bool rowsChange, const std::function<void (StyleLabDesignerLane&)>& edit)
    {
        auto* lane = findDesignerLane (state, laneId);

        // An unknown id ends here, without an edit and without a notification.
        if (lane == nullptr)
            return;

        // The pointer leads into the state's own lane list, so the edit must be finished before
        // anything adds, removes or reorders lanes.
        edit (*lane);

        if (rowsChange)
            refreshDesignerLaneRows();

        updateReferenceNotes();
    }

    void StyleLabComponent::moveDesignerLane (const juce::String& laneId, int step)
    {
        // False means that the order did not change, so the rows stay as they are. On success no
        // row component moves: if lanes A and B trade places, row 0 is filled with B and row 1
        // with A. This keeps the row that asked for the move alive during its own call.
        if (dsg::moveDesignerLane (state, laneId, step))
        {
            refreshDesignerLaneRows();
            updateReferenceNotes();
        }
    }

    void StyleLabComponent::addCustomDesignerLane()
    {
        // The lane count grows, so the rows are rebuilt. The request comes from a button outside
        // the rows, so destroying them here does not cut off a running call.
        dsg::addCustomDesignerLane (state);
        buildDesignerLaneRows();
        updateReferenceNotes();
    }

    void StyleLabComponent::resetDesignerLaneLayout()
    {
        // A missing callback and an empty answer are treated alike: both fall through to the
        // baseline below.
        if (auto runtime = onRequestRuntimeState ? onRequestRuntimeState() : std::nullopt)
        {
            // Replaces the whole state, so edits to genre, tempo, tags and notes go as well as the
            // lanes. The baseline moves with it, and later resets start from this project.
            state = *runtime;
            baselineState = *runtime;
            loadStateIntoControls();
            buildDesignerLaneRows();
            updateReferenceNotes();
            // Must follow updateReferenceNotes(), which may put a warning into the same label;
            // this message then replaces it.
            setStatus ("Lane layout reset from current runtime project.", stylelab_status::neutral);
            return;
        }

        // Takes just the lanes from the baseline. The other fields keep their edits, so the
        // controls need no reload here.
        state.designerLanes = baselineState.designerLanes;
        buildDesignerLaneRows();
        updateReferenceNotes();
        setStatus ("Lane layout reset to runtime-linked defaults.", stylelab_status::neutral);
    }

    void StyleLabComponent::showDesignerLaneMenu (const juce::String& laneId, juce::Component& target)
    {
        const auto* lane = findDesignerLane (state, laneId);

        if (lane == nullptr)
            return;

        // With this panel as its parent, the menu opens inside the panel instead of in a desktop
        // window of its own.
        const auto options = juce::PopupMenu::Options().withTargetComponent (&target).withParentComponent (this);
        // The call returns before a choice is made. The panel may be gone by then, which the
        // SafePointer shows as null, and the row's id may not outlive the click, so laneId is
        // captured by value.
        buildDesignerLaneMenu (*lane).showMenuAsync (options, [self = juce::Component::SafePointer<StyleLabComponent> (this), laneId] (int result)
                                                     {
                                                         if (self != nullptr)
                                                             self->handleDesignerLaneMenuResult (laneId, result); });
    }

    void StyleLabComponent::handleDesignerLaneMenuResult (const juce::String& laneId, int result)
    {
        // The menu answers after its row's click has finished, so the rows may be rebuilt here.
        if (applyDesignerLaneMenuChoice (state, laneId, result))
        {
            // Rebuilds outright instead of refreshing, which is right whether or not the choice
            // changed the number of lanes.
            buildDesignerLaneRows();
            updateReferenceNotes();
        }
    }

    //==============================================================================
    void StyleLabComponent::paint (juce::Graphics& g)
    {
        // The card and the wash share this radius, so that the wash's top corners follow the
        // card's rounded outline.
        constexpr float corner = 14.0f;
        const auto card = paintStyleLabCard (g, getLocalBounds(), 14.0f, corner);
        // Covers the top 120 pixels, or the whole card when it is lower. The gradient runs
        // diagonally across this strip and reaches full transparency at its bottom right corner.
        const auto wash = card.withHeight (juce::jmin (card.getHeight(), 120.0f));
        g.setGradientFill (juce::ColourGradient (colours::washTop, wash.getTopLeft(), colours::washEnd, wash.getBottomRight(), false));
        g.fillRoundedRectangle (wash, corner);
    }

    void StyleLabComponent::resized()
    {
        // Also called by buildDesignerLaneRows(), since a new row count changes the container's
        // height at the same panel size. Before the panel has a size, the clamps in the layout
        // keep widths at 0 rather than negative.
        const auto l = stylelab_panel::layoutFor (getLocalBounds());
        const std::pair<juce::Component*, juce::Rectangle<int>> placements[] = {
            { &titleLabel, l.title },
            { &introLabel, l.intro },
            { &referenceNoteLabel, l.referenceNote },
            { &draftStatusLabel, l.draftStatus },
            { &genreCaption, l.genreCaption },
            { &genreBox, l.genre },
            { &substyleCaption, l.substyleCaption },
            { &substyleBox, l.substyle },
            { &barsCaption, l.barsCaption },
            { &barsBox, l.bars },
            { &tempoMinCaption, l.tempoMinCaption },
            { &tempoMinSlider, l.tempoMin },
            { &tempoMaxCaption, l.tempoMaxCaption },
            { &tempoMaxSlider, l.tempoMax },
            { &tagsCaption, l.tagsCaption },
            { &tagsEditor, l.tags },
            { &moodCaption, l.moodCaption },
            { &moodBox, l.mood },
            { &densityCaption, l.densityCaption },
            { &densityBox, l.density },
            { &priorityCaption, l.priorityCaption },
            { &prioritySlider, l.priority },
            { &priorityValueLabel, l.priorityValue },
            { &notesCaption, l.notesCaption },
            { &notesEditor, l.notes },
            { &captureButton, l.capture },
            { &addLaneButton, l.addLane },
            { &resetLayoutButton, l.resetLayout },
            { &browseButton, l.browse },
            { &saveButton, l.save },
            { &statusLabel, l.status },
            { &laneViewport, l.laneViewport },
        };

        for (const auto& [component, bounds] : placements)
            component->setBounds (bounds);

        // A viewport does not size the component it shows, so this is done by hand from the
        // viewport's new width and the current number of rows.
        laneRowsContainer.setBounds (stylelab_panel::laneContainerBounds (l.laneViewport.getWidth(), static_cast<int> (laneRows.size())));

        // Row positions are relative to the container: row 0 starts at 0 and row 2 at twice the
        // pitch. What the pitch has beyond the row height is the space between rows.
        for (size_t i = 0; i < laneRows.size(); ++i)
            laneRows[i]->setBounds (0, lane_row::pitch * static_cast<int> (i), laneRowsContainer.getWidth(), lane_row::height);
    }
} // namespace dsg
