#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The panel's preset box in the 13 px text of the captions around it: JUCE 7's default combo
    text (16 px in a 20 px box) cut "Select RVG preset" down to "Select RV...". */
class CaptionLookAndFeel : public juce::LookAndFeel_V4
{
public:
    juce::Font getComboBoxFont (juce::ComboBox&) override;
};
