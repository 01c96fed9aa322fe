#pragma once

#include "PlayerMidiFeed.h"
#include "PlayerProgram.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CInstrument;
class CWaveData;

/**
    Plays the articulation being edited from MIDI notes: velocity picks the layer, repeated
    notes take the layer's filled cells in turn, each sample plays at its own pitch (every
    pool sample is at the device rate; the note number chooses no pitch) at the layer's volume
    for that velocity, a mono sample on both channels. A note-off fades the note's voices out
    linearly over the layer's release time for the velocity it started with.

    Which notes play what: setProgram plays one articulation on every key; setInstrument plays
    one articulation of an instrument on every key, or the whole instrument as a kit
    (articulation i on key kKitFirstKey + i, the General MIDI drum map's first key).

    A note is a key on a MIDI channel. The sustain pedal (CC64 >= 64) holds the notes of its
    channel released under it until it goes up; all-sound-off (CC120) fades every voice over
    kStealFadeSeconds, all-notes-off (CC123) releases every note, pedal or not. A note struck
    again while it still sounds fades its old voices over kRetriggerFadeSeconds.

    Up to the voice limit (kMaxVoices unless constructed with another) voices sound at once. A
    note-on with all of them busy steals a released voice if there is one, else the oldest, and
    fades it over kStealFadeSeconds in one of the extra slots kept for such fades, so a stolen
    voice never stops with a step.

    Threads. The audio thread calls getNextAudioBlock (or renderNextBlock): it decodes each
    voice through the codec's reading cursor, allocates nothing, takes no lock of its own and
    touches no file. The message thread calls setProgram at any time; programs are handed over
    through an atomic pointer and released on the message thread once no voice of the audio
    thread plays from them any more (so an instrument handed to setInstrument lives as long as
    one of its samples sounds). The setters may be called from another thread than the message
    thread if the caller makes sure only one thread calls them at a time. stopAllVoices must be called while the audio
   callback is not running (under the device's callback lock, or with the player detached), before the samples the
    program points to change.
*/
class InstrumentPlayer : public juce::AudioSource
{
public:
    /** Voices that sound at once by default (the editor's player), and the slots there are
        in all for that limit (room for stolen voices to finish their fade). */
    static constexpr int kMaxVoices = 64;
    static constexpr int kVoiceSlots = 2 * kMaxVoices;

    /** The limit of the plugin and the renderer, which must play alike: one core renders more
        than this many sustained stereo voices at 48 kHz (bench/PlayerBench.cpp). */
    static constexpr int kHostVoiceLimit = 2048;

    /** Kit mode's first key: 36 is where the General MIDI drum map starts. */
    static constexpr int kKitFirstKey = 36;
    /** setInstrument's articulation for kit mode. */
    static constexpr int kKitArticulation = -1;

    /** Fade of a note's old voice when the note is struck again: long enough not to click,
        short enough not to blur a fast repetition. */
    static constexpr double kRetriggerFadeSeconds = 0.005;

    /** Fade of a stolen voice: a full-scale voice then falls by less than 1/1000 (-60 dBFS)
        per frame at 44.1 kHz (1103 frames), which is heard as a fast release, not a click. */
    static constexpr double kStealFadeSeconds = 0.025;

    /** Frames decoded per cursor call: 100 stereo frames are 200 values, within the 201 that
        one call may take. */
    static constexpr int kDecodeFrames = 100;

    explicit InstrumentPlayer (int voiceLimit = kMaxVoices);
    ~InstrumentPlayer() override;

    int voiceLimit() const { return maxVoices; }

    //==============================================================================
    // Message thread

    /** Plays `program` from the next audio block on (null: notes play nothing). Voices already
        sounding play on; the round robin of every layer starts again at its first cell. */
    void setProgram (std::shared_ptr<const PlayerProgram> program);

    /** Plays `instrument` from the next audio block on: articulation `articulation` on every
        key, or with kKitArticulation articulation i on key kKitFirstKey + i (null or an
        articulation it does not have: notes play nothing). The player keeps the instrument
        alive while any of its samples may still be read. */
    void setInstrument (std::shared_ptr<const CInstrument> instrument, int articulation);

    /** Frees what the audio thread no longer reads (an instrument replaced a while ago);
        setProgram and setInstrument do it too. Same thread rules as they. */
    void releaseUnusedPrograms() { collectHandovers(); }

    /** Silences every voice at once and forgets the program, whose samples may be about to
        change. Call while the audio callback is not running; set a program again afterwards. */
    void stopAllVoices();

    /** Fades every voice out within a few milliseconds, as all-sound-off does, and lifts the
        pedal: for a sound that must make way for another without a click. Same thread rules
        as stopAllVoices; the program stays. */
    void fadeOutAllVoices();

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
        /** Key up while the pedal holds the note. */
        bool sustained = false;
        int note = 0;
        int channel = 1;
        uint64_t order = 0;
        /** The handover whose samples the voice reads. */
        uint64_t serial = 0;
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

    /** Programs on their way to the audio thread, the key each plays on, and the round-robin
        positions of their layers (written by the audio thread only). */
    struct Handover
    {
        std::vector<std::shared_ptr<const PlayerProgram>> programs;
        std::vector<std::vector<uint32_t>> nextCell;
        /** Index into `programs` per key, -1 for a silent key. */
        std::array<int16_t, 128> keyProgram{};
        /** Whatever owns the programs' samples. */
        std::shared_ptr<const void> owner;
        uint64_t serial = 0;
    };

    void handOver (std::unique_ptr<Handover> handover);
    void takePendingProgram();
    void handleMessage (const juce::MidiMessage& message);
    void startNote (int channel, int note, int velocity);
    void releaseNote (int channel, int note);
    void setPedal (int channel, bool down);
    void releaseAll (bool quickly);
    void release (Voice& voice);
    Voice* voiceToSteal();
    Voice& freeSlot();
    void fadeOut (Voice& voice, double seconds);
    void renderVoice (Voice& voice, float* left, float* right, int numSamples, float gainScale);
    void collectHandovers();

    int maxVoices = kMaxVoices;
    std::vector<Voice> voices;
    /** One past the highest slot that may sound, so a large voice limit costs nothing while
        few voices play. */
    size_t slotsInUse = 0;
    std::array<bool, 17> pedalDown{};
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
