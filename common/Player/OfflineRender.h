#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class InstrumentPlayer;

/**
    Plays a whole sequence of events through a player, as fast as it can, from frame 0 until
    the last voice has ended: the renderer's and the benchmarks' way to the same output a host
    hears, block by block.
*/
class OfflineRender
{
public:
    /** Frames rendered per block; any size gives the same samples, since the player applies
        every event at its frame. */
    static constexpr int kBlockFrames = 512;

    /** A stereo buffer of the whole performance; `player` must be prepared and have its
        instrument already taken (see InstrumentPlayer::renderNextBlock). */
    static juce::AudioBuffer<float> render (InstrumentPlayer& player, const juce::MidiBuffer& events,
                                            int blockFrames = kBlockFrames);
};
