#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace dsg::platform
{
    // Names of the application folder and of its subfolders.
    inline constexpr const char* appFolderName = "KITLOOM";
    inline constexpr const char* logsFolderName = "Logs";
    inline constexpr const char* tempMidiFolderName = "TempMidi";
    inline constexpr const char* samplesFolderName = "Samples";
    inline constexpr const char* styleLabFolderName = "StyleLabReferences";

    // The user's Documents folder (where export dialogs and file choosers start), or the override when
    // one is set. An empty File when the system has none; never a relative path. Nothing is created.
    juce::File getDocumentsFolder();

    // Replaces the Documents folder, for tests (std::nullopt restores the system's).
    void setDocumentsFolderOverride (std::optional<juce::File> folder);

    // The application folder: "KITLOOM" in the user's Documents folder, or the override when one is
    // set. Returns a default (empty) File when there is no Documents folder: callers treat that as
    // "no application folder" and never fall back to a path relative to the working directory.
    // Nothing is created.
    juce::File getAppFolder();

    // A subfolder of the application folder ("Logs", "TempMidi", "Samples", "StyleLabReferences"),
    // created on demand when createIfMissing is set. Empty File when there is no application folder.
    juce::File getAppSubfolder (const juce::String& name, bool createIfMissing);

    // Replaces the application folder, for tests (std::nullopt restores the Documents folder).
    void setAppFolderOverride (std::optional<juce::File> folder);
} // namespace dsg::platform
