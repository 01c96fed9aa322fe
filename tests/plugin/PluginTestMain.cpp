#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The hosted plugins need JUCE's message loop: the tests run on the message thread and play
// the host's audio thread themselves.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
