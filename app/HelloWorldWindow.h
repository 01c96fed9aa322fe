#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's one window; its content is the MainComponent. */
class HelloWorldWindow : public juce::DocumentWindow
{
public:
    HelloWorldWindow();
    void closeButtonPressed() override;
    /** Keys that no component took: when nothing has the focus (after a drag and drop, whose
        drag image held it), JUCE gives keys to the window, and the shortcuts must still work. */
    bool keyPressed (const juce::KeyPress& key) override;
};
