#pragma once

#include "processor/SoundModuleProcessor.h"
#include "ui/widgets/SoundModuleComponent.h"

#include <functional>
#include <vector>

namespace dsg
{
    // Binds one sound module panel to the processor: gives the panel its target list, current target and
    // layer, and turns the panel's edits into processor operations. The editor owns both, fills the four
    // hooks with its own refresh, edit recording and gesture grouping, and destroys the controller first.
    class SoundModuleController
    {
    public:
        // apply stores the edit in the processor; flag is the editor's refresh flag (always false here).
        using EditRunner = std::function<void (std::function<void()> apply, bool flag)>;
        using RefreshRequest = std::function<void (bool flag)>;

        SoundModuleController (SoundModuleProcessor& processor, SoundModuleComponent& panel);
        ~SoundModuleController();

        // Installs the panel's four callbacks (replacing any installed before).
        void bind();

        void setCallbacks (EditRunner runEdit, RefreshRequest requestRefresh, std::function<void()> beginEditGesture, std::function<void()> endEditGesture);

        // Copies the project and pushes targets, current target and layer into the panel.
        void refresh();
        void refreshSoundTargets (const PatternProject& projectCopy);

        void applyTargetSelection (const SoundTargetDescriptor& target);
        void applyLayerEdit (const SoundTargetDescriptor& target, const SoundLayerState& layer);

        // "All Tracks (Global)", then one option per track whose lane type has a visible lane-table row.
        static std::vector<SoundTargetOption> buildTargetOptions (const PatternProject& project);

    private:
        void refreshAfterEdit();

        SoundModuleProcessor* processor;
        SoundModuleComponent* panel;
        EditRunner runEdit;
        RefreshRequest requestRefresh;
        std::function<void()> beginEditGesture;
        std::function<void()> endEditGesture;

        JUCE_DECLARE_NON_COPYABLE (SoundModuleController)
    };
} // namespace dsg
