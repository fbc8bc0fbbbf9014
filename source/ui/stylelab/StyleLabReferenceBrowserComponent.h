#pragma once

#include "library/ReferenceMetadataReader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dsg
{
    // The "Reference Browser": a read-only view of the saved Style Lab references. It lists them,
    // filters them by tag, mood and density, orders them by newest or priority, shows the summary and
    // lane report of the selected one, opens its folder, and hands it to the owner's onApply.
    class StyleLabReferenceBrowserComponent : public juce::Component,
                                              private juce::ListBoxModel
    {
    public:
        // Builds the children and scans the library once.
        StyleLabReferenceBrowserComponent();
        ~StyleLabReferenceBrowserComponent() override;

        // Applies the record; may write a message for the status line. Set by the owner.
        std::function<bool (const StyleLabReferenceRecord&, juce::String& message)> onApply;

        // Opens a folder in the system's file browser (set at construction; tests replace it).
        std::function<bool (const juce::File&)> openFolder;

        void reloadReferences();
        void applyFiltersAndSort();
        void applySelectedReference();
        void openSelectedReferenceFolder();

        // The record of the first selected row, when it is a shown row.
        std::optional<StyleLabReferenceRecord> selectedReference() const;

        const std::vector<StyleLabReferenceRecord>& getRecords() const noexcept { return records; }
        const std::vector<int>& getFilteredIndices() const noexcept { return filteredIndices; }

        void paint (juce::Graphics&) override;
        void resized() override;

        //==============================================================================
        juce::Label titleLabel, subtitleLabel, statusLabel;
        juce::TextButton refreshButton { "Refresh" };
        juce::TextButton openFolderButton { "Open Folder" };
        juce::TextButton applyButton { "Apply To Editor" };
        juce::Label tagCaption, moodCaption, densityCaption, sortCaption;
        juce::TextEditor tagFilter;
        juce::ComboBox moodFilter, densityFilter, sortBox;
        juce::ListBox referenceList;
        juce::Label summaryLabel;
        juce::TextEditor laneDetails;

    private:
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
        void selectedRowsChanged (int lastRowSelected) override;

        const StyleLabReferenceRecord* selectedRecord() const;
        void rebuildFilterChoices();
        void updateDetailsPane();

        std::vector<StyleLabReferenceRecord> records;
        juce::StringArray scanWarnings;
        std::vector<int> filteredIndices;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StyleLabReferenceBrowserComponent)
    };

    // A browser whose apply runs the owner's member function while the owner exists; once it has
    // gone, applying fails with the given message.
    template <typename Owner>
    std::unique_ptr<StyleLabReferenceBrowserComponent> makeReferenceBrowserFor (Owner& owner,
                                                                                bool (Owner::*apply) (const StyleLabReferenceRecord&, juce::String&),
                                                                                const juce::String& messageWhenGone)
    {
        auto browser = std::make_unique<StyleLabReferenceBrowserComponent>();
        browser->onApply = [weak = juce::WeakReference<Owner> (&owner), apply, messageWhenGone] (const StyleLabReferenceRecord& record, juce::String& message)
        {
            if (auto* o = weak.get())
                return (o->*apply) (record, message);

            message = messageWhenGone;
            return false;
        };
        return browser;
    }
} // namespace dsg
