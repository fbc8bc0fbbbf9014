#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

// The hosting tests run on this thread as the message thread, with a throw-away home folder for
// anything the plug-in writes.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
