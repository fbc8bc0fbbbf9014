#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "platform/AppFolder.h"

#include <csignal>

// Every test process gets a fresh application folder in the temp directory, so nothing a test does
// reaches the user's Documents folder, and a message manager for the components and timers it builds.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

#ifdef SIGPIPE
    // A message posted by a background thread while the framework closes its message queue at exit
    // writes to a closed socket; that must not turn a finished run into a crash.
    std::signal (SIGPIPE, SIG_IGN);
#endif

    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const auto appFolder = juce::File::createTempFile ("vork-tests");
    appFolder.createDirectory();
    dsg::platform::setAppFolderOverride (appFolder);
    dsg::platform::setDocumentsFolderOverride (appFolder.getChildFile ("Documents"));

    const auto result = RUN_ALL_TESTS();

    dsg::platform::setAppFolderOverride (std::nullopt);
    dsg::platform::setDocumentsFolderOverride (std::nullopt);
    appFolder.deleteRecursively();
    return result;
}
