#pragma once

#include "library/ReferenceMetadataReader.h"
#include "library/StyleLabState.h"
#include "ui/stylelab/StyleLabLaneRowComponent.h"
#include "ui/stylelab/StyleLabReferenceBrowserComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dsg
{
    // Where the Style Lab panel places its children, for a given size.
    struct StyleLabPanelLayout
    {
        juce::Rectangle<int> title, intro, referenceNote, draftStatus;
        juce::Rectangle<int> genreCaption, genre, substyleCaption, substyle, barsCaption, bars;
        juce::Rectangle<int> tempoMinCaption, tempoMin, tempoMaxCaption, tempoMax;
        juce::Rectangle<int> tagsCaption, tags, moodCaption, mood, densityCaption, density;
        juce::Rectangle<int> priorityCaption, priority, priorityValue, notesCaption, notes;
        juce::Rectangle<int> capture, addLane, resetLayout, browse, save, status;
        juce::Rectangle<int> laneViewport;
    };

    namespace stylelab_panel
    {
        constexpr int fieldRowHeight = 42; // a caption of 18 over a control of 24
        constexpr int fieldRowGap = 8;

        // The metadata block holds its three field rows with their gaps between them (142 px), so the
        // rows never overlap.
        constexpr int metadataBlockHeight = 3 * fieldRowHeight + 2 * fieldRowGap;

        StyleLabPanelLayout layoutFor (juce::Rectangle<int> bounds);

        // The lane rows container's size for the viewport's width and the number of rows.
        juce::Rectangle<int> laneContainerBounds (int viewportWidth, int rowCount);
    } // namespace stylelab_panel

    // The Style Lab panel: edits the metadata and lane layout of a Style Lab state, captures the current
    // pattern into a draft, saves the draft as a reference and opens the reference browser. It works on
    // its own copies; everything that leaves it goes through the on... callbacks its owner fills in.
    class StyleLabComponent : public juce::Component
    {
    public:
        using SubstyleProvider = std::function<juce::StringArray (const juce::String& genre)>;

        // Calls no callback.
        StyleLabComponent (const StyleLabState& initialState, const StyleLabDraftState& initialDraft, SubstyleProvider substyleNamesForGenre);
        ~StyleLabComponent() override;

        std::function<void (const StyleLabState&)> onStateChanged;
        std::function<void (const StyleLabDraftState&)> onDraftChanged;
        std::function<std::optional<PatternProject>()> onCapturePattern;
        std::function<bool (const StyleLabState&, const StyleLabDraftState&, juce::String& message)> onSaveReference;
        std::function<bool (const StyleLabReferenceRecord&, StyleLabState& state, juce::String& message)> onApplyReference;
        std::function<std::optional<StyleLabState>()> onRequestRuntimeState;

        void captureStyleLabDraft();
        void saveStyleLabDraftAsReference();
        void browseReferences();

        // A browser whose apply path leads back here; once this panel is gone it answers as if no
        // apply callback were connected.
        std::unique_ptr<StyleLabReferenceBrowserComponent> makeReferenceBrowser();

        // The browser's apply path: the owner applies the record to a copy of the state.
        bool applyReferenceFromBrowser (const StyleLabReferenceRecord& record, juce::String& message);

        // The lane layout designer's actions.
        void addCustomDesignerLane();
        void resetDesignerLaneLayout();
        void showDesignerLaneMenu (const juce::String& laneId, juce::Component& target);
        void handleDesignerLaneMenuResult (const juce::String& laneId, int result);

        const StyleLabState& getState() const noexcept { return state; }
        const StyleLabState& getBaselineState() const noexcept { return baselineState; }
        const StyleLabDraftState& getDraft() const noexcept { return draft; }
        const std::vector<std::unique_ptr<StyleLabLaneRowComponent>>& getLaneRows() const noexcept { return laneRows; }

        void paint (juce::Graphics&) override;
        void resized() override;

        //==============================================================================
        juce::Label titleLabel, introLabel, referenceNoteLabel, draftStatusLabel;
        juce::Label genreCaption, substyleCaption, barsCaption, tempoMinCaption, tempoMaxCaption;
        juce::Label tagsCaption, moodCaption, densityCaption, priorityCaption;
        juce::Label priorityValueLabel, notesCaption;
        juce::ComboBox genreBox, substyleBox, barsBox;
        juce::Slider tempoMinSlider, tempoMaxSlider;
        juce::TextEditor tagsEditor;
        juce::ComboBox moodBox, densityBox;
        juce::Slider prioritySlider;
        juce::TextEditor notesEditor;
        juce::TextButton captureButton { "Capture Current Pattern" };
        juce::TextButton addLaneButton { "Add Lane" };
        juce::TextButton resetLayoutButton { "Reset Layout" };
        juce::TextButton browseButton { "Browse References" };
        juce::TextButton saveButton { "Save Reference Pattern" };
        juce::Label statusLabel;
        juce::Viewport laneViewport;
        juce::Component laneRowsContainer;

    private:
        void installControlHandlers();
        void loadStateIntoControls();
        void refreshSubstyleChoices();
        void updateDraftStatusLabel();
        void updateReferenceNotes();
        void setStatus (const juce::String& text, juce::Colour colour);

        // Deletes and recreates every row from the state.
        void buildDesignerLaneRows();

        // Shows the state's lanes in the existing rows when there are as many rows as lanes, else
        // rebuilds them. Row callbacks use this, so no row is deleted while its own handler runs and
        // a click that took the focus from another row's editor still reaches its button.
        void refreshDesignerLaneRows();

        void connectRow (StyleLabLaneRowComponent& row);
        void editDesignerLane (const juce::String& laneId, bool rowsChange, const std::function<void (StyleLabDesignerLane&)>& edit);
        void moveDesignerLane (const juce::String& laneId, int step);

        StyleLabState state, baselineState;
        StyleLabDraftState draft;
        SubstyleProvider substyleNamesForGenre;
        bool isUpdatingControls = false;
        std::vector<std::unique_ptr<StyleLabLaneRowComponent>> laneRows;

        JUCE_DECLARE_WEAK_REFERENCEABLE (StyleLabComponent)
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StyleLabComponent)
    };
} // namespace dsg
