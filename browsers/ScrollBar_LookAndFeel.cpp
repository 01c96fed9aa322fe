// Stand-in until the browser lands.
#include "ScrollBar_LookAndFeel.h"

void ScrollBar_LookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                           bool vertical, int thumbStart, int thumbSize, bool over, bool down)
{
    juce::LookAndFeel_V4::drawScrollbar (g, bar, x, y, width, height, vertical, thumbStart, thumbSize, over, down);
}
