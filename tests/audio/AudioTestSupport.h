#pragma once

#include "TestAudioFiles.h"
#include "WaveData.h"
#include "WindowDriver.h"

#include <atomic>
#include <juce_audio_devices/juce_audio_devices.h>
#include <memory>
#include <vector>

/**
    What the audio tests share: the JACK dummy servers they play through, a private
    settings folder per test, and a recorder of what the program hands to the device.
*/
namespace AudioTest
{
/** The JACK servers that scripts/run-tests.sh starts (names from KORV_JACK_SERVER_44100
    and KORV_JACK_SERVER_48000, "korv44" and "korv48" when unset). */
juce::String server44100();
juce::String server48000();

/** Sets an environment variable for its lifetime and restores the old value after. */
class ScopedEnv
{
public:
    ScopedEnv (const char* name, const juce::String& value);
    ~ScopedEnv();

private:
    std::string name;
    bool hadValue = false;
    std::string oldValue;
};

/** A fresh home folder (where the settings file lives) and JACK_DEFAULT_SERVER set to the
    44100 Hz server, for the lifetime of the object. */
class ScopedAudioHome
{
public:
    ScopedAudioHome();

    /** Where the program keeps its settings file inside this home. */
    juce::File settingsFileOnDisk() const;

private:
    TestAudioFiles::TempFolder folder;
    ScopedEnv home;
    ScopedEnv config;
    ScopedEnv server;
};

/** Stores an "audioDeviceState" that chooses the JACK device "system" with two outputs,
    as a user would in the audio settings, so that the next main component opens JACK. */
void saveJackDeviceState();

/** Points libjack at `server` and reopens the manager's JACK device "system" there, as the
    selector does when the user picks an output device (the dummy server's rate is the
    device's only rate, so a rate change means another server). */
bool reopenJackDeviceOn (juce::AudioDeviceManager& manager, const juce::String& server);

/** Sits between the device and the main component's source player: forwards every call and
    copies the two output channels, as they leave for the device, into preallocated memory. */
class OutputRecorder : public juce::AudioIODeviceCallback
{
public:
    OutputRecorder (MainComponent& main, int capacityFrames);
    ~OutputRecorder() override;

    void start();
    void stop();
    /** Frames recorded so far; the first frames() of left and right are complete. */
    int frames() const { return written.load (std::memory_order_acquire); }
    /** Number of recorded blocks in which the transport was playing. */
    int playingBlocks() const { return playing.load(); }

    std::vector<float> left, right;

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;
    void audioDeviceError (const juce::String& message) override;

private:
    MainComponent& main;
    juce::CriticalSection lock;
    bool recording = false;
    std::atomic<int> written { 0 };
    std::atomic<int> playing { 0 };
};

/** A sample decoded whole through its own reading cursor, as stereo frames (a mono sample
    on both sides). */
struct DecodedFrames
{
    std::vector<float> left, right;
    size_t size() const { return left.size(); }
};
DecodedFrames decode (const CWaveData& wave);

/** The first frame at or after `from` where either channel is not 0, or -1. */
int firstSoundingFrame (const OutputRecorder& recorder, int from = 0);

/** Counts the frames in [0, expected.size()) where the recording at `offset` differs from
    expected × gain by more than a float rounding, and reports the first of them. */
int countMismatches (const OutputRecorder& recorder, int offset, const DecodedFrames& expected, float gain,
                     juce::String& firstMismatch);

/** True when every recorded frame in [from, to) is silent in both channels. */
bool silentBetween (const OutputRecorder& recorder, int from, int to);

/** Adds a wave file to the model's pool through the program's own loading path; -1 on failure. */
int addToPool (CInstrument& model, const juce::File& file);
} // namespace AudioTest
