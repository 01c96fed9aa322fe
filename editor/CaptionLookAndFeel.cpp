/*
 * Gives every combo box drawn with this look and feel 13 px text.
 */
#include "CaptionLookAndFeel.h"

juce::Font CaptionLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return juce::Font (13.0f);
}
