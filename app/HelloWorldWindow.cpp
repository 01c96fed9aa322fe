#include "HelloWorldWindow.h"

#include "MainComponent.h"

HelloWorldWindow::HelloWorldWindow()
    : juce::DocumentWindow ("Brennick Korvane Instrument Editor, ver 1.2", juce::Colours::lightgrey,
                            juce::DocumentWindow::allButtons, false)
{
    // The native title bar is chosen before the window reaches the desktop, so that JUCE
    // does not show a window of its own frame and then replace it, and so that the minimum
    // size below is the content's own 800 x 627 and not that plus a drawn frame.
    setUsingNativeTitleBar (true);
    auto* content = new MainComponent();
    setContentOwned (content, true);
    // Keys that no component took: when nothing has the focus (after a drag and drop, whose
    // drag image held it), JUCE gives keys to the window, and the shortcuts must still work.
    keyMappings = content->commandManager().getKeyMappings();
    addKeyListener (keyMappings);
    centreWithSize (getWidth(), getHeight());
    setResizable (true, false);
    setResizeLimits (getWidth(), getHeight(), 8192, 8192);
    addToDesktop();
    setVisible (true);
}

void HelloWorldWindow::closeButtonPressed()
{
    // The main component asks about unsaved work first.
    if (auto* main = dynamic_cast<MainComponent*> (getContentComponent()))
        main->requestQuit();
    else
        juce::JUCEApplication::quit();
}

HelloWorldWindow::~HelloWorldWindow()
{
    removeKeyListener (keyMappings);
    clearContentComponent();
}
