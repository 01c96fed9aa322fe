#include "EnvelopePainter.h"

#include "WavePeaks.h"

#include <algorithm>
#include <cmath>

const juce::Colour EnvelopePainter::kFill { (juce::uint8) 112, (juce::uint8) 124, (juce::uint8) 158 };
const juce::Colour EnvelopePainter::kPlayPosition { (juce::uint8) 255, (juce::uint8) 255, (juce::uint8) 255 };

void EnvelopePainter::paint (juce::Graphics& g, const CWavePeaks& peaks, juce::Rectangle<int> area)
{
    const int width = area.getWidth();
    if (width <= 0 || area.getHeight() <= 0 || peaks.frames == 0)
        return;

    const float middle = (float) area.getY() + (float) area.getHeight() * 0.5f;
    const float half = (float) area.getHeight() * 0.5f;
    constexpr int kBuckets = CWavePeaks::kBuckets;

    // One rectangle per column, filled in one call: a grid of thousands of cells paints a
    // bounded number of operations per cell, whatever the samples' lengths.
    juce::RectangleList<int> columns;
    columns.ensureStorageAllocated (width);
    for (int x = 0; x < width; ++x)
    {
        const int first = x * kBuckets / width;
        const int last = std::max (first + 1, (x + 1) * kBuckets / width);
        float low = peaks.lows[(size_t) first], high = peaks.highs[(size_t) first];
        for (int b = first + 1; b < last; ++b)
        {
            low = std::min (low, peaks.lows[(size_t) b]);
            high = std::max (high, peaks.highs[(size_t) b]);
        }
        // Silence (under half a pixel, on the middle line) draws nothing; anything else at
        // least one pixel.
        if (high < low || ((high - low) * half < 0.5f && std::abs (high + low) * half < 1.0f))
            continue;
        const int top = (int) std::floor (middle - high * half);
        const int bottom = std::max (top + 1, (int) std::ceil (middle - low * half));
        columns.addWithoutMerging ({ area.getX() + x, top, 1, bottom - top });
    }
    g.setColour (kFill);
    g.fillRectList (columns);
}

int EnvelopePainter::playPositionX (double fraction, juce::Rectangle<int> area)
{
    const double f = juce::jlimit (0.0, 1.0, fraction);
    return area.getX() + juce::jmin (area.getWidth() - 1, (int) (f * area.getWidth()));
}

void EnvelopePainter::paintPlayPosition (juce::Graphics& g, double fraction, juce::Rectangle<int> area)
{
    if (area.isEmpty())
        return;
    g.setColour (kPlayPosition);
    g.fillRect (playPositionX (fraction, area), area.getY(), 1, area.getHeight());
}
