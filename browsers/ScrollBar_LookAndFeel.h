#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The file browser's scroll bar: a dark rounded track with a dark grey thumb. */
class ScrollBar_LookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                        bool isMouseOver, bool isMouseDown) override;
};
