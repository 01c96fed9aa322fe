#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class AuditionChain;
class PanelStack;

/**
    The window's side of the sound: "PLAY", which starts and stops the audition chain at the
    shown layer's gain, the volume, and the player's program, which follows the shown
    articulation. The button and the labels only show what this unit decides.
*/
class AuditionControls : private juce::AsyncUpdater
{
public:
    AuditionControls (AuditionChain& chain, PanelStack& panels, juce::Button& playButton, juce::Slider& volume,
                      juce::Label& gainLabel);
    ~AuditionControls() override;

    bool isPlaying() const;
    /** On starts the audition from its start, off stops it; nothing when already so. */
    void setPlaying (bool shouldPlay);
    /** Stops and starts again, which restarts the current audition from its start. */
    void restart();
    /** On each tick of the window's timer: an audition that ended by itself switches "PLAY" off. */
    void releasePlayButtonAtEnd();
    /** The volume slider moved (Alt resets it): the gain follows, the label shows it in dB. */
    void volumeChanged();
    /** The player follows the current articulation as it is now (soon after an edit). */
    void schedulePlayerProgram();

private:
    void startOrStop();
    void handleAsyncUpdate() override;

    AuditionChain& chain;
    PanelStack& panels;
    juce::Button& playButton;
    juce::Slider& volume;
    juce::Label& gainLabel;
};
