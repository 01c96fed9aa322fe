#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

/**
    The window's own buttons, labels and volume slider, their looks and their places. Each has
    a component ID, by which the window's tests find it as a user finds it by its caption.
    The buttons that run a command are connected to it by the window.
*/
class WindowControls
{
public:
    explicit WindowControls (juce::Component& window);

    /** Places every control for a window of `width` x `height`. */
    void layout (int width, int height);
    /** The window's background and the frames around its groups of controls. */
    static void paintBackground (juce::Graphics& g, int height, juce::Rectangle<int> articulationArea);

    std::unique_ptr<juce::TextButton> quitButton;
    std::unique_ptr<juce::TextButton> newArticulationButton;
    std::unique_ptr<juce::TextButton> deleteArticulationButton;
    std::unique_ptr<juce::TextButton> audioSetupButton;
    std::unique_ptr<juce::TextButton> selectDirectoryButton;
    std::unique_ptr<juce::Slider> volumeSlider;
    std::unique_ptr<juce::Label> volumeLabel;
    std::unique_ptr<juce::Label> articulationLabel;
    std::unique_ptr<juce::Label> playOnSelectLabel;
    std::unique_ptr<juce::ToggleButton> playOnSelectToggle;
    std::unique_ptr<juce::TextButton> playButton;
    std::unique_ptr<juce::ArrowButton> moveUpButton;
    std::unique_ptr<juce::ArrowButton> moveDownButton;
    std::unique_ptr<juce::Label> gainLabel;
    std::unique_ptr<juce::TextButton> saveInstrumentButton;
    std::unique_ptr<juce::TextButton> openInstrumentButton;
    std::unique_ptr<juce::TextButton> openRecentButton;
    std::unique_ptr<juce::TextButton> newInstrumentButton;
};
