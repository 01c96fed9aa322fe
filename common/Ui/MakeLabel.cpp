#include "MakeLabel.h"

std::unique_ptr<juce::Label> makeLabel (juce::Component& parent, const juce::String& text, const juce::Font& font,
                                        std::optional<juce::Colour> background)
{
    auto label = std::make_unique<juce::Label> ("new label", text);
    label->setFont (font);
    label->setJustificationType (juce::Justification::centredLeft);
    label->setEditable (false, false, false);
    // JUCE's default 5 px side borders squeezed the captions in their boxes.
    label->setBorderSize (juce::BorderSize<int> (1, 1, 1, 1));
    if (background.has_value())
    {
        label->setColour (juce::Label::backgroundColourId, *background);
        label->setColour (juce::Label::textColourId, juce::Colours::black);
    }
    label->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    parent.addAndMakeVisible (*label);
    return label;
}
