// Test main for everything that needs JUCE's message loop and windows.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// JUCE installs its forgiving X error handlers only in a standalone application; an
// application object that is never run gives the test process the same protection.
class TestApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "korvedit tests"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    void initialise (const juce::String&) override {}
    void shutdown() override {}
};

juce::JUCEApplicationBase* createTestApplication()
{
    return new TestApplication();
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::JUCEApplicationBase::createInstance = &createTestApplication;
    std::unique_ptr<juce::JUCEApplicationBase> app (createTestApplication());
    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
    // A drag image that a test left sliding back lives in the desktop's animator; JUCE would
    // destroy it at shutdown after the display connection is gone.
    juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return result;
}
