#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "platform/AppFolder.h"

#include <csignal>

namespace
{
    // Every test starts from an empty application folder of its own in the temp directory, removed
    // when it ends, whether the tests run one per process (ctest) or all in one process: no test sees
    // what another left (a log, samples, references), and nothing reaches the user's Documents folder.
    class FreshAppFolderPerTest final : public ::testing::EmptyTestEventListener
    {
    public:
        void OnTestStart (const ::testing::TestInfo&) override
        {
            appFolder = juce::File::createTempFile ("vork-tests");
            appFolder.createDirectory();
            dsg::platform::setAppFolderOverride (appFolder);
            dsg::platform::setDocumentsFolderOverride (appFolder.getChildFile ("Documents"));
        }

        void OnTestEnd (const ::testing::TestInfo&) override
        {
            dsg::platform::setAppFolderOverride (std::nullopt);
            dsg::platform::setDocumentsFolderOverride (std::nullopt);
            appFolder.deleteRecursively();
        }

    private:
        juce::File appFolder;
    };
} // namespace

// A message manager for the components and timers the tests build, and a fresh application folder
// for every test.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

#ifdef SIGPIPE
    // A message posted by a background thread while the framework closes its message queue at exit
    // writes to a closed socket; that must not turn a finished run into a crash.
    std::signal (SIGPIPE, SIG_IGN);
#endif

    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    ::testing::UnitTest::GetInstance()->listeners().Append (new FreshAppFolderPerTest());
    return RUN_ALL_TESTS();
}
