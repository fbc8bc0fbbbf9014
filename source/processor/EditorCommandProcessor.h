#pragma once

#include "model/PatternProject.h"

#include <juce_core/juce_core.h>

namespace dsg
{
    // The processor operations the editor commands use. The plug-in processor implements them (each
    // takes the project lock itself); tests give the commands a small fake. [message thread]
    class EditorCommandProcessor
    {
    public:
        virtual ~EditorCommandProcessor() = default;

        // A copy of the live project.
        virtual PatternProject getProjectSnapshot() const = 0;

        // Replaces the live project with an edited copy.
        virtual void setProject (const PatternProject& edited) = 0;

        // New temporary MIDI files of the whole pattern or of one lane; an empty File when none was written
        // (for a lane: also an unknown id or a lane without an instrument track).
        virtual juce::File createTemporaryFullPatternMidiFile() = 0;
        virtual juce::File createTemporaryLaneMidiFile (const juce::String& laneId) = 0;

        // Writes the whole pattern, or one lane, to a file the user chose; false when nothing was written.
        virtual bool exportFullPatternToFile (const juce::File& file) = 0;
        virtual bool exportLaneToFile (const juce::String& laneId, const juce::File& file) = 0;

        // Lane sample files: copy a file into the lane's folder, delete the lane's selected sample, and
        // the lane's folder (an empty File for a lane without an instrument track).
        virtual bool importLaneSample (const juce::String& laneId, const juce::File& sampleFile, juce::String* error) = 0;
        virtual bool deleteSelectedLaneSample (const juce::String& laneId, juce::String* error) = 0;
        virtual juce::File getLaneSampleDirectory (const juce::String& laneId) = 0;
    };
} // namespace dsg
