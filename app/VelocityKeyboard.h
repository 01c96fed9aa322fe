#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

/**
    The on-screen keyboard: a click plays louder the nearer it is to a key's near (bottom) end,
    from velocity 1 on the far end's first pixel row to 127 on the near end's last, on white
    and black keys alike. JUCE's keyboard plays position / key length: its far end gave
    velocity 0 (a note-off, silence), and as a point half a pixel from the near end is no
    longer on the key, it never reached 127.
*/
class VelocityKeyboard : public juce::MidiKeyboardComponent
{
public:
    VelocityKeyboard (juce::MidiKeyboardState& state, Orientation orientation);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

private:
    /** Runs JUCE's handling of `e` so that a key it strikes plays the velocity above. */
    template <typename Handler> void playAtPosition (const juce::MouseEvent& e, Handler&& handler);
};
