#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class HelloWorldWindow;
class InstanceHandoff;

/** The application object: opens the one window, with the instrument named on the command
    line, hands the files of later starts to it, and closes it on shutdown. */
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
    /** A later start's command line: the window comes to the front and opens its file, asking
        about unsaved work first. */
    void anotherInstanceStarted (const juce::String& commandLine) override;
    /** The system asks the program to end (log-out, the application menu's Quit): the window
        asks about unsaved work first. */
    void systemRequestedQuit() override;

    HelloWorldWindow* mainWindow = nullptr;

private:
    /** One running copy per user: the copy that holds this lock has the window. */
    std::unique_ptr<juce::InterProcessLock> runningCopy;
    std::unique_ptr<InstanceHandoff> handoff;
};
