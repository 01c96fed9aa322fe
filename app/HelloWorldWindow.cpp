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
    addToDesktop();
    // After the window is on the desktop: JUCE hands the limits to the window system only
    // through the native window, and a window without one got no minimum at all (at 640 x 480
    // the buttons at the bottom and the right were cut off).
    setResizeLimits (getWidth(), getHeight(), 8192, 8192);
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

MainComponent& HelloWorldWindow::mainComponent()
{
    // Set once by the constructor, and kept for the window's life.
    return *static_cast<MainComponent*> (getContentComponent());
}

HelloWorldWindow::~HelloWorldWindow()
{
    removeKeyListener (keyMappings);
    clearContentComponent();
}
