#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's one window; its content is the MainComponent. */
class HelloWorldWindow : public juce::DocumentWindow
{
public:
    HelloWorldWindow();
    ~HelloWorldWindow() override;
    void closeButtonPressed() override;

private:
    /** The content's key mappings, which the window hears too. */
    juce::KeyPressMappingSet* keyMappings = nullptr;
};
