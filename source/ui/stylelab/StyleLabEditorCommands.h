#pragma once

#include "library/ReferenceMetadataReader.h"
#include "library/StyleLabState.h"
#include "ui/stylelab/StyleLabWindows.h"
#include "ui/widgets/MessageBoxPort.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dsg
{
    // The full editor's header choices that a new Style Lab state starts from.
    struct StyleLabHeaderChoices
    {
        juce::String genre;
        juce::String substyle;
        juce::String barsText;
        double tempo = 0.0;
    };

    // What the Style Lab commands need of the full editor.
    class StyleLabEditorPort
    {
    public:
        virtual ~StyleLabEditorPort() = default;

        // A copy of the processor's project, taken under the project lock.
        virtual PatternProject getProjectSnapshot() = 0;

        virtual StyleLabHeaderChoices getHeaderChoices() = 0;

        // When after differs from before (the generation counter aside): hands it to the processor,
        // records one undo step and refreshes the editor with its lane and grid views rebuilt.
        // Otherwise nothing.
        virtual void applyEditedProject (const PatternProject& before, const PatternProject& after) = 0;

        // The editor: windows are centred on it and message boxes belong to it.
        virtual juce::Component& getEditorComponent() = 0;
    };

    // The bar count of the header's bars text: its leading digits, at least 1.
    int styleLabBarsFromHeaderText (const juce::String& barsText);

    // The substyle names offered for a genre name; any text but "Rap", "Trap" or "Drill" (compared
    // exactly) gives the Dust Groove names.
    juce::StringArray substyleNamesForGenre (const juce::String& genre);

    // The full editor's side of the Style Lab: the two windows, the state and draft it keeps between
    // openings, and the commands the windows call back. The editor owns one; destroying it
    // closes every window it opened, and the windows' callbacks reach it only through a weak
    // reference.
    class StyleLabEditorCommands
    {
    public:
        StyleLabEditorCommands (StyleLabEditorPort& editor, MessageBoxPort& messageBoxes);
        ~StyleLabEditorCommands();

        void openReferenceBrowser();
        void openStyleLab();

        StyleLabState makeStyleLabState();
        bool applyStyleLabReferenceToEditor (const StyleLabReferenceRecord& record, juce::String& message);
        bool saveStyleLabReferenceFromDraft (const StyleLabState& state, const StyleLabDraftState& draft, juce::String& message);

        const std::optional<StyleLabState>& getStyleLabState() const noexcept { return styleLabState; }
        const std::optional<StyleLabDraftState>& getStyleLabDraft() const noexcept { return styleLabDraft; }

        // The windows still open.
        std::vector<juce::Component::SafePointer<juce::DialogWindow>> getOpenWindows() const;

        // Opens a window; tests replace it to keep the content without a desktop.
        std::function<juce::Component::SafePointer<juce::DialogWindow> (std::unique_ptr<juce::Component>, const StyleLabWindowSpec&, juce::Component*)> launchWindow = launchStyleLabWindow;

    private:
        void launch (std::unique_ptr<juce::Component> content, const StyleLabWindowSpec& spec);

        StyleLabEditorPort& editor;
        MessageBoxPort& messageBoxes;
        std::optional<StyleLabState> styleLabState;
        std::optional<StyleLabDraftState> styleLabDraft;
        std::vector<juce::Component::SafePointer<juce::DialogWindow>> windows;

        JUCE_DECLARE_WEAK_REFERENCEABLE (StyleLabEditorCommands)
        JUCE_DECLARE_NON_COPYABLE (StyleLabEditorCommands)
    };
} // namespace dsg
