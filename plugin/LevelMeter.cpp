#include "LevelMeter.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace
{
/** Fall of a bar per refresh: about 20 dB a second at the window's 30 refreshes. */
constexpr float kFallDb = 0.7f;
} // namespace

void LevelMeter::show (float left, float right)
{
    const float peaks[2] = {left, right};
    bool changed = false;
    for (size_t c = 0; c < 2; ++c)
    {
        const float db = std::max (kFloorDb, juce::Decibels::gainToDecibels (peaks[c], kFloorDb));
        const float next = std::max (db, levels[c] - kFallDb);
        changed = changed || next != levels[c];
        levels[c] = std::max (kFloorDb, next);
    }
    if (changed)
        repaint();
}

void LevelMeter::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    const auto area = getLocalBounds().reduced (2);
    const int barHeight = area.getHeight() / 2 - 1;
    for (size_t c = 0; c < 2; ++c)
    {
        const float fraction = (levels[c] - kFloorDb) / -kFloorDb;
        auto bar =
            juce::Rectangle<int> (area.getX(), area.getY() + (int)c * (barHeight + 2), area.getWidth(), barHeight);
        g.setColour (levels[c] > -1.0f ? juce::Colours::red : juce::Colours::limegreen);
        g.fillRect (bar.withWidth (juce::roundToInt (fraction * (float)bar.getWidth())));
    }
}
