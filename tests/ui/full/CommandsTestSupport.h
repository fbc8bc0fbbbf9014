/*
 * Stands in for the audio processor so that the editor's command controller can be run alone in a
 * test. The test sets the fake's answers, runs a command on the controller, then reads what was
 * recorded: files handed over, log lines, and before/after project pairs. The fake holds the one
 * project behind it all, so a lane added there or an edit committed through the hook is what the
 * next snapshot returns. The free functions find lanes and tracks by type and build the expected
 * log lines.
 */
#pragma once

#include "model/CustomLanes.h"
#include "platform/AppFolder.h"
#include "ui/RecordingEditorPorts.h"
#include "ui/UiTestSupport.h"
#include "ui/full/EditorCommandController.h"

#include <gtest/gtest.h>

namespace dsg::test
{
    // The processor's command operations on a project of its own: file operations answer as the test
    // sets them and are counted.
    struct FakeCommandProcessor : EditorCommandProcessor
    {
        PatternProject project = makeDefaultPatternProject();

        juce::File temporaryFile; // what the temporary-file operations return
        bool exportSucceeds = true;
        std::vector<juce::File> fullExports;
        std::vector<std::pair<juce::String, juce::File>> laneExports;
        // Counts writes made through setProject; a test that changes `project` directly leaves it
        // as it is.
        int setProjectCalls = 0;

        bool sampleSucceeds = true;
        juce::String sampleError;
        juce::File sampleFolder;
        std::vector<juce::File> importedSamples;

        PatternProject getProjectSnapshot() const override { return project; }

        void setProject (const PatternProject& edited) override
        {
            ++setProjectCalls;
            project = edited;
        }

        juce::File createTemporaryFullPatternMidiFile() override { return temporaryFile; }

        juce::File createTemporaryLaneMidiFile (const juce::String& laneId) override
        {
            // A lane id the project doesn't know gives an empty File whatever `temporaryFile`
            // holds.
            return project.getRuntimeTrackType (laneId).has_value() ? temporaryFile : juce::File();
        }

        bool exportFullPatternToFile (const juce::File& file) override
        {
            // Recorded before the answer is given, so a failing export is listed too.
            fullExports.push_back (file);
            return exportSucceeds;
        }

        bool exportLaneToFile (const juce::String& laneId, const juce::File& file) override
        {
            laneExports.push_back ({ laneId, file });
            return exportSucceeds;
        }

        bool importLaneSample (const juce::String& laneId, const juce::File& file, juce::String* error) override
        {
            importedSamples.push_back (file);
            return answerSample (laneId, error);
        }

        bool deleteSelectedLaneSample (const juce::String& laneId, juce::String* error) override
        {
            return answerSample (laneId, error);
        }

        juce::File getLaneSampleDirectory (const juce::String& laneId) override
        {
            return project.getRuntimeTrackType (laneId).has_value() ? sampleFolder : juce::File();
        }

        // Shared by import and delete. The lane check comes first, so an unknown lane fails even
        // when `sampleSucceeds` is true. On failure the text is written through `error`, which
        // must then not be null; on success it is left untouched.
        bool answerSample (const juce::String& laneId, juce::String* error)
        {
            if (! project.getRuntimeTrackType (laneId).has_value())
            {
                *error = "Lane does not have a backing track.";
                return false;
            }

            if (! sampleSucceeds)
                *error = sampleError;

            return sampleSucceeds;
        }
    };

    // A controller over the fake processor with recording ports, a log and a commit hook that
    // records every pair it receives.
    struct CommandsFixture
    {
        FakeCommandProcessor processor;
        RecordingEditorPorts recording;
        // Declared after the processor and the ports because members are initialised in
        // declaration order and the controller is built from both.
        EditorCommandController commands { processor, recording.ports() };
        juce::StringArray log;
        std::vector<std::pair<PatternProject, PatternProject>> commits;

        EditorCommandController::LogCallback logger()
        {
            // Captures `this`, so the fixture has to outlive the callback.
            return [this] (const juce::String& line)
            { log.add (line); };
        }

        EditorCommandController::CommitHook commit()
        {
            return [this] (const PatternProject& before, const PatternProject& after)
            {
                // The pair is kept first, then `after` becomes the fake's project, which also
                // raises `setProjectCalls` by one for each commit.
                commits.push_back ({ before, after });
                processor.setProject (after);
            };
        }

        // A custom lane added to the fake project; its id.
        juce::String addCustomLane (const juce::String& name = "Shaker")
        {
            auto entry = makeCustomLaneEntry (processor.project, name);
            processor.project.addLane (entry);
            // Read from the back of the profile after the add, because that is where the new lane
            // is taken to be.
            return processor.project.runtimeLaneProfile.lanes.back().laneId;
        }

        // This test's Documents folder (every test has its own, so it is never kept between tests).
        juce::File documents() const { return platform::getDocumentsFolder(); }
    };

    inline juce::StringArray lines (std::initializer_list<juce::String> strings)
    {
        juce::StringArray result;
        for (const auto& s : strings)
            result.add (s);
        return result;
    }

    inline juce::String laneIdOfType (const PatternProject& project, int type)
    {
        // The first lane of the type wins; a project without one gives an empty id.
        for (const auto& lane : project.runtimeLaneProfile.lanes)
            if (lane.runtimeTrackType == type)
                return lane.laneId;

        return {};
    }

    inline LaneTrack& trackOfType (PatternProject& project, int type)
    {
        // Refers into `project` itself, so edits land there. The track must exist, since the
        // pointer is dereferenced unchecked.
        return *project.firstTrackOfType (type);
    }
} // namespace dsg::test
