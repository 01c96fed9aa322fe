#include "JUCEHelloWorldApplication.h"

#include "HelloWorldWindow.h"

JUCEHelloWorldApplication::JUCEHelloWorldApplication() = default;

JUCEHelloWorldApplication::~JUCEHelloWorldApplication()
{
    delete mainWindow;
}

void JUCEHelloWorldApplication::initialise (const juce::String&)
{
    mainWindow = new HelloWorldWindow();
}

void JUCEHelloWorldApplication::shutdown()
{
    delete mainWindow;
    mainWindow = nullptr;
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
    return true;
}

void JUCEHelloWorldApplication::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->closeButtonPressed();
    else
        quit();
}

void JUCEHelloWorldApplication::anotherInstanceStarted (const juce::String&)
{
}
