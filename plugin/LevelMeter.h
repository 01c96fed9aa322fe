#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Two bars, left and right output, in dBFS from -60 to 0; the owner feeds it peaks. */
class LevelMeter : public juce::Component
{
public:
    static constexpr float kFloorDb = -60.0f;

    /** Shows these peaks (linear), falling back slowly from the last ones shown. */
    void show (float left, float right);
    void paint (juce::Graphics& g) override;

private:
    // In dBFS; a new window starts at the floor, not at a full scale that then falls.
    std::array<float, 2> levels{kFloorDb, kFloorDb};
};
