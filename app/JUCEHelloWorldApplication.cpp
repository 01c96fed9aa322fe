#include "JUCEHelloWorldApplication.h"

#include "CommandLineFile.h"
#include "HelloWorldWindow.h"
#include "InstanceHandoff.h"
#include "MainComponent.h"

JUCEHelloWorldApplication::JUCEHelloWorldApplication() = default;

JUCEHelloWorldApplication::~JUCEHelloWorldApplication()
{
    delete mainWindow;
}

void JUCEHelloWorldApplication::initialise (const juce::String& commandLine)
{
    const auto settingsFolder = MainComponent::settingsOptions().getDefaultFile().getParentDirectory();
    handoff = std::make_unique<InstanceHandoff> (InstanceHandoff::folderFor (settingsFolder));
    runningCopy = std::make_unique<juce::InterProcessLock> (
        InstanceHandoff::lockNameFor (juce::File::getSpecialLocation (juce::File::userHomeDirectory)));

    if (! runningCopy->enter (0))
    {
        // The running copy resolves no relative path of ours: it gets the file whole. Without a
        // file, the line still brings its window to the front.
        const auto file = CommandLineFile::find (commandLine, juce::File::getCurrentWorkingDirectory());
        handoff->passOn (file == juce::File() ? juce::String() : CommandLineFile::forFile (file));
        quit();
        return;
    }

    mainWindow = new HelloWorldWindow();
    handoff->onCommandLine = [this] (const juce::String& line) { anotherInstanceStarted (line); };
    handoff->startCollecting();

    // Once the window is up and the message loop runs, so that the open's progress window
    // and questions have a window to show over.
    if (CommandLineFile::find (commandLine, {}) != juce::File())
    {
        const auto directory = juce::File::getCurrentWorkingDirectory();
        juce::MessageManager::callAsync ([this, commandLine, directory] {
            if (mainWindow != nullptr)
                mainWindow->mainComponent().openFromCommandLine (commandLine, directory);
        });
    }
}

void JUCEHelloWorldApplication::shutdown()
{
    handoff.reset();
    delete mainWindow;
    mainWindow = nullptr;
    runningCopy.reset();
}

const juce::String JUCEHelloWorldApplication::getApplicationName()
{
    return "Brennick Korvane Instrument Editor";
}

const juce::String JUCEHelloWorldApplication::getApplicationVersion()
{
    return "1.0";
}

bool JUCEHelloWorldApplication::moreThanOneInstanceAllowed()
{
    // One copy per user, but the program hands later starts over itself (InstanceHandoff):
    // JUCE's own hand-over sends nothing on Linux, where the later start quit and its file
    // was lost.
    return true;
}

void JUCEHelloWorldApplication::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->closeButtonPressed();
    else
        quit();
}

void JUCEHelloWorldApplication::anotherInstanceStarted (const juce::String& commandLine)
{
    if (mainWindow == nullptr)
        return;
    mainWindow->toFront (true);
    mainWindow->mainComponent().openFromCommandLine (commandLine);
}
