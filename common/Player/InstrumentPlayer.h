#pragma once

#include "PlayerMidiFeed.h"
#include "PlayerProgram.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CWaveData;

/**
    Plays the articulation being edited from MIDI notes: velocity picks the layer, repeated
    notes take the layer's filled cells in turn, each sample plays at its own pitch (every
    pool sample is at the device rate; the note number chooses no pitch) at the layer's volume
    for that velocity, a mono sample on both channels. A note-off fades the note's voices out
    linearly over the layer's release time for the velocity it started with.

    Up to kMaxVoices voices sound at once. A note-on with all of them busy releases the oldest
    voice over kStealFadeSeconds, in one of the extra slots kept for such fades, so a stolen
    voice never stops with a step.

    Threads. The audio thread calls getNextAudioBlock (or renderNextBlock): it decodes each
    voice through the codec's reading cursor, allocates nothing, takes no lock of its own and
    touches no file. The message thread calls setProgram at any time; programs are handed over
    through an atomic pointer and released on the message thread once the audio thread has
    moved past them. stopAllVoices must be called while the audio callback is not running
    (under the device's callback lock, or with the player detached), before the samples the
    program points to change.
*/
class InstrumentPlayer : public juce::AudioSource
{
public:
    /** Voices that sound at once, and the slots there are in all (room for stolen voices
        to finish their fade). */
    static constexpr int kMaxVoices = 64;
    static constexpr int kVoiceSlots = 2 * kMaxVoices;

    /** Fade of a stolen voice: a full-scale voice then falls by less than 1/1000 (-60 dBFS)
        per frame at 44.1 kHz (1103 frames), which is heard as a fast release, not a click. */
    static constexpr double kStealFadeSeconds = 0.025;

    /** Frames decoded per cursor call: 100 stereo frames are 200 values, within the 201 that
        one call may take. */
    static constexpr int kDecodeFrames = 100;

    InstrumentPlayer();
    ~InstrumentPlayer() override;

    //==============================================================================
    // Message thread

    /** Plays `program` from the next audio block on (null: notes play nothing). Voices already
        sounding play on; the round robin of every layer starts again at its first cell. */
    void setProgram (std::shared_ptr<const PlayerProgram> program);

    /** Silences every voice at once and forgets the program, whose samples may be about to
        change. Call while the audio callback is not running; set a program again afterwards. */
    void stopAllVoices();

    /** Where device notes come from; set before the player is attached to a device. */
    void setMidiFeed (PlayerMidiFeed* feed) { midiFeed = feed; }

    /** Notes of an on-screen keyboard (juce::MidiKeyboardComponent) enter here. */
    juce::MidiKeyboardState& getKeyboardState() { return keyboardState; }

    /** Output gain for every voice (1.0 = as the layers say); takes effect at the next block. */
    void setGain (float gain) { outputGain.store (gain, std::memory_order_relaxed); }

    //==============================================================================
    // Counts the audio thread reports at the end of every block, safe to read anywhere.

    /** Voices holding or releasing a note (stolen voices fading out not counted). */
    int activeVoiceCount() const { return activeVoices.load (std::memory_order_acquire); }
    /** Every voice that makes sound, stolen ones included. */
    int soundingVoiceCount() const { return soundingVoices.load (std::memory_order_acquire); }
    /** Frames rendered since the player was made. */
    int64_t framesRendered() const { return renderedFrames.load (std::memory_order_acquire); }
    /** Notes started since the player was made (notes that found a sample). */
    int64_t notesStarted() const { return startedNotes.load (std::memory_order_acquire); }

    //==============================================================================
    // Audio thread

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override {}

    /** Clears the block and renders into it the notes from the MIDI feed and the keyboard. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Adds the voices to channels 0 and 1 of `buffer` (channel 0 only when it has one) from
        `startSample` for `numSamples` frames, starting and stopping notes at the sample offsets
        of `midi` (offsets relative to startSample; later ones are taken at the last frame). */
    void renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, const juce::MidiBuffer& midi);

private:
    enum class VoiceState : uint8_t
    {
        free,
        held,
        releasing,
        stolen
    };

    /** One sounding sample: its reading cursor (as the audition source keeps it), gain and
        linear fade. */
    struct Voice
    {
        const CWaveData* wave = nullptr;
        VoiceState state = VoiceState::free;
        bool stereo = false;
        int note = 0;
        uint64_t order = 0;
        uint32_t framesLeft = 0;
        float gain = 0.0f;
        float releaseSeconds = 0.0f;
        float envelope = 1.0f;
        float envelopeStep = 0.0f;
        uint32_t fadeFramesLeft = 0;

        uint32_t bitPosition = 0;
        uint32_t blockCounter = 0;
        uint8_t sampleWidth = 0;
        uint32_t samplesDelivered = 0;
        uint32_t magnitudeMask = 0;
        uint32_t signMask = 0;
        uint32_t alignShift = 0;
    };

    /** A program on its way to the audio thread, with the round-robin positions of its layers
        (written by the audio thread only). */
    struct Handover
    {
        std::shared_ptr<const PlayerProgram> program;
        std::vector<uint32_t> nextCell;
        uint64_t serial = 0;
    };

    void takePendingProgram();
    void handleMessage (const juce::MidiMessage& message);
    void startNote (int note, int velocity);
    void releaseNote (int note);
    void releaseAll (bool quickly);
    void fadeOut (Voice& voice, double seconds);
    void renderVoice (Voice& voice, float* left, float* right, int numSamples, float gainScale);
    void collectHandovers();

    std::array<Voice, kVoiceSlots> voices;
    uint64_t voiceOrder = 0;
    double sampleRate = 44100.0;
    Handover* current = nullptr;

    // Message thread only.
    std::vector<std::unique_ptr<Handover>> handovers;
    uint64_t nextSerial = 1;

    std::atomic<Handover*> pending { nullptr };
    std::atomic<uint64_t> acknowledged { 0 };
    std::atomic<float> outputGain { 1.0f };

    PlayerMidiFeed* midiFeed = nullptr;
    juce::MidiKeyboardState keyboardState;
    juce::MidiBuffer incoming;

    std::atomic<int> activeVoices { 0 };
    std::atomic<int> soundingVoices { 0 };
    std::atomic<int64_t> renderedFrames { 0 };
    std::atomic<int64_t> startedNotes { 0 };
};
