#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

/** A caption as the window and the panels show them: not editable, left-aligned, black when
    edited, with 1 px borders, added to `parent` and visible. With `background`, it gets that
    background and black text; without, the look-and-feel's colours. */
std::unique_ptr<juce::Label> makeLabel (juce::Component& parent, const juce::String& text, const juce::Font& font,
                                        std::optional<juce::Colour> background);
