#include "ScrollBar_LookAndFeel.h"

void ScrollBar_LookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                           bool /*isScrollbarVertical*/, int thumbStartPosition, int thumbSize,
                                           bool /*isMouseOver*/, bool /*isMouseDown*/)
{
    g.fillAll (bar.findColour (juce::ScrollBar::backgroundColourId));

    // A bar of 16 pixels or more gets a one-pixel margin around its track; the thumb sits one
    // pixel further in, so that the track's outline stays visible around it.
    const int i = juce::jmin (width, height) >= 16 ? 1 : 0;
    const int j = i + 1;

    const float trackWidth = (float) (width - 2 * i - 4);
    const float trackHeight = (float) (height - 2 * i);
    if (trackWidth > 0.0f && trackHeight > 0.0f)
    {
        juce::Path track;
        track.addRoundedRectangle ((float) (x + i + 2), (float) (y + i), trackWidth, trackHeight,
                                   0.1f * (float) (width - 2 * i));
        g.setColour (bar.findColour (juce::ScrollBar::thumbColourId));
        g.strokePath (track, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        g.setColour (juce::Colours::black);
        g.fillPath (track);
    }

    const float thumbWidth = (float) (width - 2 * j - 4);
    const float thumbHeight = (float) (thumbSize - 2 * j);
    if (thumbSize <= 0 || thumbWidth <= 0.0f || thumbHeight <= 0.0f)
        return;

    juce::Path thumb;
    thumb.addRoundedRectangle ((float) (x + j + 2), (float) (thumbStartPosition + j), thumbWidth, thumbHeight,
                               0.1f * (float) (width - 2 * j));
    g.setColour (juce::Colours::darkgrey);
    g.fillPath (thumb);
}
