/*
 * Implements the editor ports with the desktop's own services: native file choosers, the
 * platform's file manager calls and JUCE's external file drag. Each adapter passes its call
 * straight on and holds no state. system() joins them with the alert window message boxes into the
 * bundle of references a controller works through.
 */
#include "ui/full/EditorPorts.h"

#include "platform/FileManager.h"

#include <memory>

namespace dsg
{
    namespace
    {
        class NativeFileChoosers final : public FileChooserPort
        {
        public:
            void chooseFile (const Request& request, std::function<void (const juce::File&)> done) override
            {
                // The chooser is shared because launchAsync returns while the dialog is still
                // open, after this function's own pointer has gone.
                auto chooser = std::make_shared<juce::FileChooser> (request.title, request.initialLocation, request.patterns);
                const auto flags = (request.saving ? juce::FileBrowserComponent::saveMode : juce::FileBrowserComponent::openMode)
                                   | juce::FileBrowserComponent::canSelectFiles;

                // The callback owns the chooser too, so it lives until the answer has been handled.
                chooser->launchAsync (flags, [chooser, done = std::move (done)] (const juce::FileChooser& fc)
                                      {
                                          // A cancelled dialog also arrives here, with an empty
                                          // File as its result.
                                          if (done)
                                              done (fc.getResult()); });
            }
        };

        class SystemShell final : public ShellPort
        {
        public:
            bool revealFile (const juce::File& file) override { return platform::revealFileInFileManager (file); }
            bool openFolder (const juce::File& folder) override { return platform::openFolderInFileManager (folder); }
        };

        class FrameworkExternalDrag final : public ExternalDragPort
        {
        public:
            bool dragFiles (const juce::StringArray& files, bool canMoveFiles, juce::Component* source, std::function<void()> finished) override
            {
                return juce::DragAndDropContainer::performExternalDragDropOfFiles (files, canMoveFiles, source, std::move (finished));
            }
        };
    } // namespace

    EditorPorts EditorPorts::system()
    {
        // Built on the first call and kept until the program ends, so the references handed out
        // stay valid for each controller that holds them.
        static AlertWindowMessageBoxes messageBoxes;
        static NativeFileChoosers fileChoosers;
        static SystemShell shell;
        static FrameworkExternalDrag externalDrag;
        return { messageBoxes, fileChoosers, shell, externalDrag };
    }
} // namespace dsg
