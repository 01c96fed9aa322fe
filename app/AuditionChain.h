#pragma once

#include "AuditionProgress.h"
#include "InstrumentData.h"
#include "InstrumentPlayer.h"
#include "PlayerMidiFeed.h"
#include "SampleEnvelopes.h"

#include <functional>
#include <juce_audio_utils/juce_audio_utils.h>
#include <memory>

/**
    The main window's sound: the instrument model, the device manager and the chain that plays
    into it (the audition of one sample or file through `transport`, and the player of the
    current articulation, mixed into one output). All of it runs on the message thread, except
    the device's thread, which pulls `sourcePlayer`, and JUCE's read-ahead thread, which
    decodes the audition source.

    The model goes last: no thread may still reach one of its samples when it is deleted, so
    the destructor detaches the chain and deletes the audition source first.
*/
class AuditionChain : private PlayerMidiFeed
{
public:
    AuditionChain();
    ~AuditionChain() override;

    AuditionChain (const AuditionChain&) = delete;
    AuditionChain& operator= (const AuditionChain&) = delete;

    void loadFileIntoTransport (const juce::File& file);
    void loadCompressedDataIntoTransport (int waveIndex);
    /** Stops the audition and deletes its source, and waits for the outline being measured, so
        that no thread reads a pool sample; run before the model's samples are reset, converted
        or replaced. */
    void stopAudition();
    /** Makes way for a new audition: the audition before it and the player's voices fade out
        within a few milliseconds (a cut clicks). The pool stays as it is. */
    void fadeOutSounds();
    /** The audition of a pool sample now; read on the message thread. */
    AuditionProgress progress() const;
    /** The transport's gain is a plain float that the audio thread reads in every block;
        changed under the device manager's callback lock, no block sees it half-way. */
    void setTransportGain (float gain);
    /** The same for a stopped transport about to start: the gain also becomes the one its
        first block starts from, so the sound starts at its level instead of ramping to it. */
    void setStartGain (float gain);

    /** Decodes the audition source ahead of the audio thread. */
    juce::TimeSliceThread readAheadThread { "Audition read-ahead" };
    juce::AudioDeviceManager audioDevices;
    juce::AudioSourcePlayer sourcePlayer;
    juce::AudioTransportSource transport;
    /** Plays the current articulation from MIDI inputs and the on-screen keyboard. */
    InstrumentPlayer player;
    /** Notes from the MIDI inputs enabled in the audio settings, for the player. */
    juce::MidiMessageCollector midiCollector;
    /** The audition and the player, into the one device output. */
    juce::MixerAudioSource mixer;
    /** The source set on `transport`, or none. */
    std::unique_ptr<juce::PositionableAudioSource> auditionSource;
    std::unique_ptr<CInstrument> instrumentModel;
    /** The outlines of the model's samples that the cells draw. */
    SampleEnvelopes envelopes;
    /** After every stopAudition: the player's voices were stopped too. */
    std::function<void()> onStopped;

private:
    void nextBlock (juce::MidiBuffer& block, int numSamples) override;
    /** Takes the audition source off the threads and deletes it. */
    void releaseAuditionSource();

    /** Auditions of pool samples started; see AuditionProgress::start. */
    uint64_t auditionStarts = 0;
};
