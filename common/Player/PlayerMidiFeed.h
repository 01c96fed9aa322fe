#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/**
    A source of notes for the player, asked once per audio block on the audio thread: it adds
    the block's MIDI messages to `block`, with sample offsets from 0 to numSamples - 1.
    An implementation over a juce::MidiMessageCollector is one call to its
    removeNextBlockOfMessages.
*/
class PlayerMidiFeed
{
public:
    virtual ~PlayerMidiFeed() = default;
    virtual void nextBlock (juce::MidiBuffer& block, int numSamples) = 0;
};
