/*
 * Lists the saved references, narrows and sorts them, and shows the details of the selected one. A
 * scan fills records, the filters turn it into filteredIndices, and a list row finds its record
 * through that index list. Both must therefore change together: whatever replaces records has to
 * run applyFiltersAndSort before the rows are used again. Apply and open-folder act on the
 * selected record through the replaceable functions onApply and openFolder, and results are
 * reported in the status label.
 */
#include "ui/stylelab/StyleLabReferenceBrowserComponent.h"

#include "library/ReferenceLibrary.h"
#include "platform/FileManager.h"
#include "ui/stylelab/ReferenceBrowserTexts.h"
#include "ui/stylelab/StyleLabStyle.h"
#include "ui/widgets/Fonts.h"

namespace dsg
{
    namespace
    {
        namespace colours
        {
            const juce::Colour title { 0xffffffff };
            const juce::Colour secondary { 0xffa2aebc };
            const juce::Colour field { 0xff15191f };
            const juce::Colour fieldOutline { 0xff2c3644 };
            const juce::Colour fieldText { 0xffd8e0ea };
            const juce::Colour placeholder { 0xff727c8a };
            const juce::Colour list { 0xff13171d };
            const juce::Colour selectedRow { 0xff30405c };
            const juce::Colour rowDetail { 0xffacb6c2 };
        } // namespace colours

        // The two ids can both be 1 because they belong to different combo boxes. Ids start at 1
        // since 0 means no selection.
        constexpr int allId = 1;
        constexpr int newestId = 1;
        constexpr int priorityId = 2;
        constexpr int rowHeight = 42;

        // The summary holds up to twelve lines: 13-px text needs 184 px with its 10-px border, so it
        // takes that much (at most half of what is left below the filters) rather than a height that
        // would cut off half of its lines.
        constexpr float summaryFontHeight = 13.0f;
        constexpr int summaryHeight = 184;

        void styleCaption (juce::Label& label, const juce::String& text)
        {
            label.setText (text, juce::dontSendNotification);
            label.setColour (juce::Label::textColourId, colours::secondary);
        }

        void styleField (juce::TextEditor& editor)
        {
            styleStyleLabTextField (editor, colours::field, colours::fieldOutline, colours::fieldText);
        }

        // Fills a filter combo with "All" and the values, keeping the current choice when it is still offered.
        void rebuildChoiceCombo (juce::ComboBox& combo, const juce::StringArray& values)
        {
            // The choice is remembered as text because ids are only positions: the first value
            // gets id 2, the next 3, and a rescan can shift them.
            const auto remembered = combo.getText();
            combo.clear (juce::dontSendNotification);
            combo.addItem ("All", allId);

            for (int i = 0; i < values.size(); ++i)
                combo.addItem (values[i], allId + 1 + i);

            // "All" itself, an empty box on the first run and a value that has vanished normally
            // end in the else branch and select "All".
            if (values.contains (remembered))
                combo.setText (remembered, juce::dontSendNotification);
            else
                combo.setSelectedId (allId, juce::dontSendNotification);
        }
    } // namespace

    StyleLabReferenceBrowserComponent::StyleLabReferenceBrowserComponent()
    {
        titleLabel.setText ("Reference Browser", juce::dontSendNotification);
        titleLabel.setFont (makeFont (22.0f, true));
        titleLabel.setColour (juce::Label::textColourId, colours::title);
        styleCaption (subtitleLabel, "Read-side view of saved references using runtimeLaneOrder + runtime lane layout metadata.");
        statusLabel.setColour (juce::Label::textColourId, colours::secondary);
        statusLabel.setJustificationType (juce::Justification::centredLeft);

        for (auto* c : std::initializer_list<juce::Component*> { &titleLabel, &subtitleLabel, &statusLabel, &refreshButton, &openFolderButton, &applyButton })
            addAndMakeVisible (c);

        styleCaption (tagCaption, "Tag");
        styleCaption (moodCaption, "Mood");
        styleCaption (densityCaption, "Density");
        styleCaption (sortCaption, "Sort");

        styleField (tagFilter);
        tagFilter.setTextToShowWhenEmpty ("tag filter", colours::placeholder);

        // No item is selected yet. The reloadReferences call at the end of the constructor selects
        // "All".
        moodFilter.addItem ("All", allId);
        densityFilter.addItem ("All", allId);
        sortBox.addItem ("Newest", newestId);
        sortBox.addItem ("Priority", priorityId);
        sortBox.setSelectedId (newestId, juce::dontSendNotification);

        // The list now asks this component for its row count and painting and tells it about
        // selection changes.
        referenceList.setModel (this);
        referenceList.setRowHeight (rowHeight);
        referenceList.setColour (juce::ListBox::backgroundColourId, colours::list);
        referenceList.setOutlineThickness (1);

        summaryLabel.setJustificationType (juce::Justification::topLeft);
        summaryLabel.setFont (makeFont (summaryFontHeight));
        summaryLabel.setBorderSize (juce::BorderSize<int> (10));
        summaryLabel.setColour (juce::Label::textColourId, colours::fieldText);
        summaryLabel.setColour (juce::Label::backgroundColourId, colours::field);

        laneDetails.setMultiLine (true, true);
        laneDetails.setReadOnly (true);
        laneDetails.setCaretVisible (false);
        laneDetails.setScrollbarsShown (true);
        laneDetails.setFont (makeFont (13.0f));
        styleField (laneDetails);

        for (auto* c : std::initializer_list<juce::Component*> { &tagCaption, &moodCaption, &densityCaption, &sortCaption, &tagFilter, &moodFilter, &densityFilter, &sortBox, &referenceList, &summaryLabel, &laneDetails })
            addAndMakeVisible (c);

        tagFilter.onTextChange = [this]
        { applyFiltersAndSort(); };
        moodFilter.onChange = [this]
        { applyFiltersAndSort(); };
        densityFilter.onChange = [this]
        { applyFiltersAndSort(); };
        sortBox.onChange = [this]
        { applyFiltersAndSort(); };
        refreshButton.onClick = [this]
        { reloadReferences(); };
        openFolderButton.onClick = [this]
        { openSelectedReferenceFolder(); };
        applyButton.onClick = [this]
        { applySelectedReference(); };

        // A default that can be replaced from outside, for example to open folders without a real
        // file manager.
        openFolder = [] (const juce::File& folder)
        { return platform::openFolderInFileManager (folder); };

        // Comes last because it fills and selects in the controls, the list model and the filters
        // set up above.
        reloadReferences();
    }

    StyleLabReferenceBrowserComponent::~StyleLabReferenceBrowserComponent()
    {
        // The list is told to forget this component before its members are destroyed, so it cannot
        // call back into a half-destroyed model.
        referenceList.setModel (nullptr);
    }

    //==============================================================================
    void StyleLabReferenceBrowserComponent::reloadReferences()
    {
        auto scan = scanStyleLabReferences (getStyleLabReferenceRoot());
        // filteredIndices still refers to the old records from here until applyFiltersAndSort
        // below, so nothing in between may look up a row.
        records = std::move (scan.records);
        scanWarnings = std::move (scan.warnings);

        // Runs before the filtering, because a mood or density that no longer exists has to fall
        // back to "All" first. The combos change silently, so the filter is not run once for each.
        rebuildFilterChoices();
        applyFiltersAndSort();

        // Replaces the filter status that applyFiltersAndSort has just written, so after a reload
        // the user sees the load result and the number of warnings.
        statusLabel.setText (buildReferenceLoadStatus (static_cast<int> (records.size()), scanWarnings.size()), juce::dontSendNotification);
        updateDetailsPane();
    }

    void StyleLabReferenceBrowserComponent::rebuildFilterChoices()
    {
        // The choices come from all records and not from the filtered ones, so picking a mood does
        // not shorten the density list.
        rebuildChoiceCombo (moodFilter, collectReferenceChoices (records, &StyleLabReferenceRecord::mood));
        rebuildChoiceCombo (densityFilter, collectReferenceChoices (records, &StyleLabReferenceRecord::densityProfile));
    }

    void StyleLabReferenceBrowserComponent::applyFiltersAndSort()
    {
        ReferenceBrowserFilter filter;
        filter.tag = tagFilter.getText();
        filter.mood = moodFilter.getText();
        filter.density = densityFilter.getText();
        filter.byPriority = sortBox.getSelectedId() == priorityId;
        // Holds positions in records, in display order. With { 4, 1 }, row 0 shows records[4] and
        // row 1 shows records[1].
        filteredIndices = filterAndSortReferences (records, filter);

        // Has to follow the new indices and precede the selection, so that the list knows the new
        // row count when row 0 is selected.
        referenceList.updateContent();

        // Every filter change, sort change or reload moves the selection to the first row. The
        // earlier selection is not kept.
        if (filteredIndices.empty())
            referenceList.deselectAllRows();
        else
            referenceList.selectRow (0);

        statusLabel.setText (buildReferenceFilterStatus (static_cast<int> (records.size()), static_cast<int> (filteredIndices.size())), juce::dontSendNotification);
        // Needed although selectedRowsChanged does the same: if row 0 was already selected,
        // selectRow sends no notification, yet that row may now stand for another record.
        updateDetailsPane();
        // The row count can stay the same while the contents differ, so the rows are redrawn
        // explicitly.
        referenceList.repaint();
    }

    // The pointer leads into records and is valid only until the next reload replaces them. It is
    // null when nothing is selected.
    const StyleLabReferenceRecord* StyleLabReferenceBrowserComponent::selectedRecord() const
    {
        // Gives -1 when no row is selected. The upper bound guards against a row beyond the
        // current indices.
        const auto row = referenceList.getSelectedRow (0);

        if (row < 0 || row >= static_cast<int> (filteredIndices.size()))
            return nullptr;

        return &records[(size_t) filteredIndices[(size_t) row]];
    }

    // Returns a copy, which stays usable after a reload, unlike the pointer from selectedRecord.
    std::optional<StyleLabReferenceRecord> StyleLabReferenceBrowserComponent::selectedReference() const
    {
        if (const auto* record = selectedRecord())
            return *record;

        return std::nullopt;
    }

    void StyleLabReferenceBrowserComponent::updateDetailsPane()
    {
        const auto* record = selectedRecord();
        // Both buttons need a record, so they follow the selection. The methods behind them test
        // for one again and do not rely on the button state.
        openFolderButton.setEnabled (record != nullptr);
        applyButton.setEnabled (record != nullptr);

        if (record == nullptr)
        {
            summaryLabel.setText ("Select a saved reference to inspect runtime lane metadata.", juce::dontSendNotification);
            laneDetails.clear();
            return;
        }

        summaryLabel.setText (buildReferenceSummaryText (*record), juce::dontSendNotification);
        laneDetails.setText (buildLaneDetailsText (*record), false);
    }

    void StyleLabReferenceBrowserComponent::applySelectedReference()
    {
        const auto* record = selectedRecord();

        if (record == nullptr)
        {
            statusLabel.setText ("Select a reference first.", juce::dontSendNotification);
            return;
        }

        // An empty std::function would throw when called, so a missing callback is reported in the
        // status line instead.
        if (! onApply)
        {
            statusLabel.setText ("Apply callback is not connected.", juce::dontSendNotification);
            return;
        }

        // The callback may rescan or replace nothing here, but it gets its own copy all the same.
        const auto chosen = *record;
        juce::String message;
        const auto applied = onApply (chosen, message);

        // The callback's own message wins. The fixed texts only fill in when it left the message
        // empty.
        if (message.isEmpty())
            message = applied ? "Reference applied." : "Failed to apply reference.";

        statusLabel.setText (message, juce::dontSendNotification);
    }

    void StyleLabReferenceBrowserComponent::openSelectedReferenceFolder()
    {
        const auto* record = selectedRecord();

        // The folder is checked at the time of the click, since it can have been removed after the
        // scan. If a condition fails, nothing happens.
        if (record != nullptr && record->folder.getFullPathName().isNotEmpty() && record->folder.isDirectory() && openFolder)
            openFolder (record->folder);
    }

    //==============================================================================
    int StyleLabReferenceBrowserComponent::getNumRows()
    {
        return static_cast<int> (filteredIndices.size());
    }

    void StyleLabReferenceBrowserComponent::paintListBoxItem (int row, juce::Graphics& g, int width, int, bool selected)
    {
        // Painted before the range check, because a ListBox may ask for rows past the last item.
        // Those get a background but no text.
        g.fillAll (selected ? colours::selectedRow : colours::field);

        if (row < 0 || row >= static_cast<int> (filteredIndices.size()))
            return;

        const auto& record = records[(size_t) filteredIndices[(size_t) row]];
        g.setColour (colours::title);
        g.setFont (makeFont (13.0f, true));
        g.drawText (record.folder.getFileName(), 10, 4, width - 20, 18, juce::Justification::centredLeft, true);

        g.setColour (colours::rowDetail);
        g.setFont (makeFont (11.0f));
        g.drawText (buildReferenceRowDetail (record), 10, 20, width - 20, 16, juce::Justification::centredLeft, true);
    }

    void StyleLabReferenceBrowserComponent::selectedRowsChanged (int)
    {
        // The row argument is not needed, because selectedRecord asks the list for its current
        // selection.
        updateDetailsPane();
    }

    //==============================================================================
    void StyleLabReferenceBrowserComponent::paint (juce::Graphics& g)
    {
        paintStyleLabCard (g, getLocalBounds(), 12.0f, 12.0f);
    }

    void StyleLabReferenceBrowserComponent::resized()
    {
        // Each step cuts its part off area, so the order of the calls is the order on screen.
        // Margin, header, buttons, filters and gaps use 168 px, which is where the list starts.
        auto area = getLocalBounds().reduced (22, 18);

        titleLabel.setBounds (area.removeFromTop (28));
        subtitleLabel.setBounds (area.removeFromTop (22));
        area.removeFromTop (10);

        auto buttons = area.removeFromTop (30);
        refreshButton.setBounds (takeFromLeft (buttons, 96, 8));
        openFolderButton.setBounds (takeFromLeft (buttons, 112, 8));
        applyButton.setBounds (takeFromLeft (buttons, 124, 12));
        // The status text gets whatever the three buttons leave of their row.
        statusLabel.setBounds (buttons.withTrimmedRight (12));
        area.removeFromTop (8);

        auto filters = area.removeFromTop (42);
        // Captures filters by reference, so each call places its column to the right of the one
        // before. Caption and control use 36 of the 42 px.
        const auto placeFilter = [&filters] (juce::Label& caption, juce::Component& control, int width, int gapAfter)
        {
            auto column = takeFromLeft (filters, width, gapAfter);
            caption.setBounds (column.removeFromTop (12));
            control.setBounds (column.removeFromTop (24));
        };
        placeFilter (tagCaption, tagFilter, 210, 8);
        placeFilter (moodCaption, moodFilter, 140, 8);
        placeFilter (densityCaption, densityFilter, 140, 8);
        placeFilter (sortCaption, sortBox, 110, 0);
        area.removeFromTop (10);

        referenceList.setBounds (area.removeFromLeft (290));
        area.removeFromLeft (12);
        // With 514 px left, half is 257 and the summary gets its full 184. With 214 px left it
        // gets 107, and the lane details keep the rest below the gap.
        summaryLabel.setBounds (area.removeFromTop (juce::jmin (summaryHeight, area.getHeight() / 2)));
        area.removeFromTop (10);
        laneDetails.setBounds (area);
    }
} // namespace dsg
