/*
 * Links the full editor to the two Style Lab windows and keeps the panel's state and draft between
 * openings. Project and header choices are read from the editor through its port, and a changed
 * project goes back as a before/after pair. The panel's edits come back through callbacks that
 * overwrite the kept state and draft, so a later panel starts from them. Applying a reference
 * rebuilds the kept state from the editor but leaves the draft alone.
 */
#include "ui/stylelab/StyleLabEditorCommands.h"

#include "generation/SubstyleCatalogue.h"
#include "library/ReferenceApply.h"
#include "library/ReferenceLibrary.h"
#include "ui/stylelab/StyleLabComponent.h"
#include "ui/stylelab/StyleLabReferenceBrowserComponent.h"

#include <algorithm>
#include <cmath>

namespace dsg
{
    int styleLabBarsFromHeaderText (const juce::String& barsText)
    {
        // "16 bars" yields "16" and so 16, while "bars 4" has no leading digits, reads as 0 and is
        // raised to 1.
        return juce::jmax (1, barsText.initialSectionContainingOnly ("0123456789").getIntValue());
    }

    juce::StringArray substyleNamesForGenre (const juce::String& genre)
    {
        if (genre == "Rap")
            return rapSubstyleNames();

        if (genre == "Trap")
            return trapSubstyleNames();

        if (genre == "Drill")
            return drillSubstyleNames();

        return dustgrooveSubstyleNames();
    }

    //==============================================================================
    StyleLabEditorCommands::StyleLabEditorCommands (StyleLabEditorPort& editorToUse, MessageBoxPort& boxes)
        : editor (editorToUse)
        , messageBoxes (boxes)
    {
    }

    // A window that was closed earlier has already turned its SafePointer null, so it is skipped
    // here and not deleted twice.
    StyleLabEditorCommands::~StyleLabEditorCommands()
    {
        // The windows call back into the editor; none may outlive it.
        for (auto& window : windows)
            if (auto* w = window.getComponent())
                delete w;
    }

    std::vector<juce::Component::SafePointer<juce::DialogWindow>> StyleLabEditorCommands::getOpenWindows() const
    {
        std::vector<juce::Component::SafePointer<juce::DialogWindow>> open;

        for (const auto& window : windows)
            if (window != nullptr)
                open.push_back (window);

        return open;
    }

    void StyleLabEditorCommands::launch (std::unique_ptr<juce::Component> content, const StyleLabWindowSpec& spec)
    {
        // Entries of closed windows read as null and are dropped first, so the list does not grow
        // with every opening.
        windows.erase (std::remove (windows.begin(), windows.end(), nullptr), windows.end());

        // Calling an empty std::function would throw, hence the test. Without a launcher the
        // content is simply destroyed on return.
        if (launchWindow)
            windows.push_back (launchWindow (std::move (content), spec, &editor.getEditorComponent()));
    }

    void StyleLabEditorCommands::openReferenceBrowser()
    {
        auto browser = makeReferenceBrowserFor (*this, &StyleLabEditorCommands::applyStyleLabReferenceToEditor, "Failed to apply reference.");
        launch (std::move (browser), referenceBrowserWindowSpec());
    }

    void StyleLabEditorCommands::openStyleLab()
    {
        // Built only when nothing is kept yet. Later openings reuse what the panel, a save or an
        // applied reference stored last.
        if (! styleLabState.has_value())
            styleLabState = makeStyleLabState();

        // The first draft holds a default project with both flags false, so the panel has
        // something to show before a capture.
        if (! styleLabDraft.has_value())
            styleLabDraft = StyleLabDraftState { makeDefaultPatternProject(), false, false };

        auto panel = std::make_unique<StyleLabComponent> (*styleLabState, *styleLabDraft, substyleNamesForGenre);
        // The callbacks hold a weak reference instead of this. Once the commands object is gone it
        // reads null, and they do nothing or return nullopt or false.
        const juce::WeakReference<StyleLabEditorCommands> self (this);

        panel->onStateChanged = [self] (const StyleLabState& state)
        {
            if (auto* commands = self.get())
                commands->styleLabState = state;
        };
        panel->onDraftChanged = [self] (const StyleLabDraftState& draft)
        {
            if (auto* commands = self.get())
                commands->styleLabDraft = draft;
        };
        panel->onCapturePattern = [self]() -> std::optional<PatternProject>
        {
            if (auto* commands = self.get())
                return commands->editor.getProjectSnapshot();

            return std::nullopt;
        };
        panel->onSaveReference = [self] (const StyleLabState& state, const StyleLabDraftState& draft, juce::String& message)
        {
            if (auto* commands = self.get())
                return commands->saveStyleLabReferenceFromDraft (state, draft, message);

            return false;
        };

        launch (std::move (panel), styleLabWindowSpec());
    }

    StyleLabState StyleLabEditorCommands::makeStyleLabState()
    {
        const auto project = editor.getProjectSnapshot();
        const auto header = editor.getHeaderChoices();
        // Rounds to the nearest whole tempo, halves away from zero: 92.5 becomes 93.
        const auto bpm = static_cast<int> (std::lround (header.tempo));
        return initStyleLabState (project, header.genre, header.substyle, styleLabBarsFromHeaderText (header.barsText), bpm);
    }

    bool StyleLabEditorCommands::saveStyleLabReferenceFromDraft (const StyleLabState& state, const StyleLabDraftState& draft, juce::String& message)
    {
        // Stored before the save is tried, so a failed save does not lose the edits.
        styleLabState = state;
        styleLabDraft = draft;

        const auto result = saveDraftAsStyleLabReference (draft, state);

        if (result.ok)
        {
            // The same text is shown in the box and returned to the caller through message.
            message = "Reference saved from the captured draft to:\n" + result.folder.getFullPathName();

            if (result.notes.isNotEmpty())
                message << "\n\n"
                        << result.notes;

            messageBoxes.showMessage (juce::MessageBoxIconType::InfoIcon, "Style Lab", message, &editor.getEditorComponent());
            return true;
        }

        message = result.error.isNotEmpty() ? result.error : juce::String ("Failed to save Style Lab reference draft.");
        messageBoxes.showMessage (juce::MessageBoxIconType::WarningIcon, "Style Lab", message, &editor.getEditorComponent());
        return false;
    }

    bool StyleLabEditorCommands::applyStyleLabReferenceToEditor (const StyleLabReferenceRecord& record, juce::String& message)
    {
        // The reference is applied to a second copy. If that fails, the editor has not been
        // touched, and on success it gets both versions to compare.
        const auto before = editor.getProjectSnapshot();
        auto after = before;

        if (! applyStyleLabReference (record, after, &message))
            return false;

        editor.applyEditedProject (before, after);

        // Must follow applyEditedProject, because the new state is read from the editor's project
        // as it stands after the change.
        styleLabState = makeStyleLabState();

        if (message.isEmpty())
            message = "Reference applied to current editor project.";

        return true;
    }
} // namespace dsg
