#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class HelloWorldWindow;

/** The application object: opens the one window and closes it on shutdown. */
class JUCEHelloWorldApplication : public juce::JUCEApplication
{
public:
    JUCEHelloWorldApplication();
    ~JUCEHelloWorldApplication() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    /** The system asks the program to end (log-out, the application menu's Quit): the window
        asks about unsaved work first. */
    void systemRequestedQuit() override;

    HelloWorldWindow* mainWindow = nullptr;
};
