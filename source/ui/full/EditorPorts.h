#pragma once

#include "ui/widgets/MessageBoxPort.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// What the editor commands cannot do without a desktop, behind small ports: file choosers, the file
// manager and dragging files to another application (message boxes have their own port). The editors
// hand the system's ports to their command controller; tests hand it recording fakes.
namespace dsg
{
    class FileChooserPort
    {
    public:
        struct Request
        {
            juce::String title;
            juce::File initialLocation; // a folder, or (when saving) the proposed file
            juce::String patterns; // "*.mid;*.midi"
            bool saving = false; // a save dialog; otherwise one existing file is opened
        };

        virtual ~FileChooserPort() = default;

        // Shows the chooser and returns at once. done runs later on the message thread with the chosen
        // file, or with an empty File when the user cancelled.
        virtual void chooseFile (const Request& request, std::function<void (const juce::File&)> done) = 0;
    };

    class ShellPort
    {
    public:
        virtual ~ShellPort() = default;

        // Shows the file in the file manager; false when it could not (a missing file, no launcher).
        virtual bool revealFile (const juce::File& file) = 0;

        // Opens an existing folder in the file manager; false when it could not.
        virtual bool openFolder (const juce::File& folder) = 0;
    };

    class ExternalDragPort
    {
    public:
        virtual ~ExternalDragPort() = default;

        // Starts dragging the files to another application; finished runs when the drag has ended.
        // Returns whether the drag started.
        virtual bool dragFiles (const juce::StringArray& files, bool canMoveFiles, juce::Component* source, std::function<void()> finished) = 0;
    };

    // The four ports a command controller works through.
    struct EditorPorts
    {
        MessageBoxPort& messageBoxes;
        FileChooserPort& fileChoosers;
        ShellPort& shell;
        ExternalDragPort& externalDrag;

        // The real ones: alert windows, native choosers, the system file manager and the framework's
        // external file drag.
        static EditorPorts system();
    };
} // namespace dsg
