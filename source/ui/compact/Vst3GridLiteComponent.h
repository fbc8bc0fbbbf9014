#pragma once

#include "model/PatternProject.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace dsg
{
    // One row of the grid view: a visible lane.
    struct GridLiteRow
    {
        juce::String laneId;
        juce::String laneName;
        std::optional<int> laneType; // empty for a lane without an instrument track
    };

    // The compact editor's pattern display: one row per visible lane with its notes as bars on the
    // 16th-step grid, bar and beat lines, the loop region, the start marker and the playhead. A press
    // selects the row's lane and moves the preview start to the column; it edits no notes.
    class Vst3GridLiteComponent : public juce::Component
    {
    public:
        Vst3GridLiteComponent();
        ~Vst3GridLiteComponent() override;

        std::function<void (const juce::String&)> onLaneClicked;
        std::function<void (int)> onStepClicked;

        // Each setter repaints only when what it shows changed.
        void setProject (const PatternProject& project);
        void setLaneOrder (const std::vector<juce::String>& laneIds);
        void setSelectedLaneId (const juce::String& laneId);
        void setPreviewLoopRange (std::optional<PreviewLoopRange> range);
        void setPlayheadStep (float step);
        void setPreviewStartStep (int step);
        void setRowHeight (int height);

        int getRowHeight() const noexcept { return rowHeight; }
        float getPlayheadStep() const noexcept { return playheadStep; }
        int getPreviewStartStep() const noexcept { return previewStartStep; }
        const juce::String& getSelectedLaneId() const noexcept { return selectedLaneId; }
        const PatternProject& getProject() const noexcept { return project; }

        // The visible lanes in the lane order, then visible lanes missing from it in layout order.
        std::vector<GridLiteRow> buildRows() const;

        // rows x row height + 36.
        int getPreferredHeight() const;

        // What a press at a point hits: the row's lane id and the step, or nothing.
        struct Hit
        {
            juce::String laneId;
            int step = 0;
        };
        std::optional<Hit> hitAt (juce::Point<int> position) const;

        static juce::Colour laneTypeColour (const GridLiteRow& row);
        static juce::Colour noteRoleColour (const juce::String& semanticRole, bool selected);
        static juce::Colour noteColour (const NoteEvent& note, bool selected);

        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

    private:
        // The step grid of the current size: steps in the pattern and the width of one.
        struct Grid
        {
            int innerWidth = 0;
            int innerHeight = 0;
            int rowHeight = 22;
            int steps = 16;
            float cellWidth = 4.0f;
        };
        Grid grid() const;

        PatternProject project;
        std::vector<juce::String> laneOrder;
        juce::String selectedLaneId;
        std::optional<PreviewLoopRange> previewLoop;
        int rowHeight = 32;
        float playheadStep = -1.0f;
        int previewStartStep = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vst3GridLiteComponent)
    };
} // namespace dsg
