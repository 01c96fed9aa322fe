/*
 * Keeps the progress strip in step with a SampleDrops loader. dropsChanged updates the count and
 * caption on each change and hides the strip once the loader is idle; otherwise it arms a one-shot
 * timer. timerCallback shows the strip only if the loader is still busy when the timer fires.
 * Cancel tells the loader to cancel all drops.
 */
#include "DropProgress.h"

#include "SampleDrops.h"

DropProgress::DropProgress (SampleDrops& d) : drops (d)
{
    setComponentID ("dropProgress");
    caption.setFont (juce::Font (13.0f));
    caption.setColour (juce::Label::textColourId, juce::Colours::black);
    addAndMakeVisible (caption);
    addAndMakeVisible (bar);
    cancelButton.setComponentID ("cancelDrop");
    cancelButton.setWantsKeyboardFocus (false);
    cancelButton.onClick = [this] { drops.cancelAll(); };
    addAndMakeVisible (cancelButton);
}

DropProgress::~DropProgress()
{
    // The timer is stopped so that no callback reaches a destroyed strip.
    stopTimer();
}

void DropProgress::dropsChanged()
{
    const int total = drops.samplesTotal();
    const int done = drops.samplesDone();
    // With nothing counted yet, the bar shows full rather than dividing by zero.
    fraction = total > 0 ? (double) done / (double) total : 1.0;
    caption.setText ("Reading samples: " + juce::String (done) + " of " + juce::String (total),
                     juce::dontSendNotification);

    if (! drops.busy())
    {
        stopTimer();
        setVisible (false);
        return;
    }
    // If the strip is already shown or already waiting, nothing is rearmed, so repeated changes do
    // not push the delay back.
    if (! isVisible() && ! isTimerRunning())
        startTimer (kQuietMs);
}

void DropProgress::timerCallback()
{
    stopTimer();
    if (drops.busy())
    {
        setVisible (true);
        toFront (false);
    }
}

void DropProgress::resized()
{
    auto area = getLocalBounds();
    cancelButton.setBounds (area.removeFromRight (70));
    area.removeFromRight (6);
    caption.setBounds (area.removeFromLeft (juce::jmin (190, area.getWidth() / 2)));
    bar.setBounds (area.reduced (0, 3));
}
