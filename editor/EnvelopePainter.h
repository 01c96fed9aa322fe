#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CWavePeaks;

/** Draws a sample's outline across an area: one column per pixel from the lowest to the highest
    value of the stretches under it, full scale filling the area's height, all in one fill. */
class EnvelopePainter
{
public:
    /** A muted blue-grey, darker than the cell and far from its black text and grey edges, so
        the text over it stays readable. */
    static const juce::Colour kFill;
    /** The play position's line. */
    static const juce::Colour kPlayPosition;

    static void paint (juce::Graphics& g, const CWavePeaks& peaks, juce::Rectangle<int> area);
    /** The line at `fraction` (0 to 1) of the area's width. */
    static void paintPlayPosition (juce::Graphics& g, double fraction, juce::Rectangle<int> area);
    /** The x of that line. */
    static int playPositionX (double fraction, juce::Rectangle<int> area);
};
