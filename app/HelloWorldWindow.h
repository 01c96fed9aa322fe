#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

/** The program's one window; its content is the MainComponent. */
class HelloWorldWindow : public juce::DocumentWindow
{
public:
    HelloWorldWindow();
    ~HelloWorldWindow() override;
    void closeButtonPressed() override;
    /** The window's content. */
    MainComponent& mainComponent();

private:
    /** The content's key mappings, which the window hears too. */
    juce::KeyPressMappingSet* keyMappings = nullptr;
};
