#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SampleDrops;

/**
    A strip in the window that shows, while samples dropped into the grid are being read, how
    many are in, with a "Cancel" button that stops the drops. It is hidden the rest of the time
    and never blocks the window.
*/
class DropProgress : public juce::Component, private juce::Timer
{
public:
    explicit DropProgress (SampleDrops& drops);
    ~DropProgress() override;

    /** A drop started, advanced or ended. */
    void dropsChanged();

    void resized() override;

    juce::Label caption;
    juce::TextButton cancelButton { "Cancel" };

private:
    void timerCallback() override;

    SampleDrops& drops;
    double fraction = 0.0;
    juce::ProgressBar bar { fraction };
    /** The bar shows only for a drop still running after this long: a flash would only distract. */
    static constexpr int kQuietMs = 300;
};
