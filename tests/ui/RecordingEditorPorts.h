#pragma once

#include "RecordingMessageBoxes.h"
#include "ui/full/EditorPorts.h"

#include <stdexcept>
#include <vector>

namespace dsg::test
{
    // File choosers that show nothing: each request is recorded and stays open until the test answers.
    class RecordingFileChoosers : public FileChooserPort
    {
    public:
        void chooseFile (const Request& request, std::function<void (const juce::File&)> done) override
        {
            requests.push_back (request);
            pending.push_back (std::move (done));
        }

        // Answers the oldest open chooser with a file (an empty File cancels).
        void answer (const juce::File& file)
        {
            if (pending.empty())
                return;

            auto done = std::move (pending.front());
            pending.erase (pending.begin());
            done (file);
        }

        std::vector<Request> requests;
        std::vector<std::function<void (const juce::File&)>> pending;
    };

    class RecordingShell : public ShellPort
    {
    public:
        bool revealFile (const juce::File& file) override
        {
            revealed.push_back (file);
            return succeeds;
        }

        bool openFolder (const juce::File& folder) override
        {
            opened.push_back (folder);
            return succeeds;
        }

        std::vector<juce::File> revealed, opened;
        bool succeeds = true;
    };

    // An external drag that starts (or is refused, or throws) as the test says; the finish callback
    // waits until the test runs it.
    class RecordingExternalDrag : public ExternalDragPort
    {
    public:
        enum class Outcome
        {
            starts,
            refused,
            throws
        };

        bool dragFiles (const juce::StringArray& files, bool canMoveFiles, juce::Component*, std::function<void()> finished) override
        {
            draggedFiles.push_back (files);
            movable.push_back (canMoveFiles);

            if (outcome == Outcome::throws)
                throw std::runtime_error ("drag failed");

            finishCallbacks.push_back (std::move (finished));
            return outcome == Outcome::starts;
        }

        Outcome outcome = Outcome::starts;
        std::vector<juce::StringArray> draggedFiles;
        std::vector<bool> movable;
        std::vector<std::function<void()>> finishCallbacks;
    };

    // All four recording ports, handed to a command controller or an editor as EditorPorts.
    struct RecordingEditorPorts
    {
        RecordingMessageBoxes boxes;
        RecordingFileChoosers choosers;
        RecordingShell shell;
        RecordingExternalDrag drag;

        EditorPorts ports() { return { boxes, choosers, shell, drag }; }
    };
} // namespace dsg::test
