/*
 * Gives the audio tests their shared helpers. ScopedEnv sets an environment variable for its
 * lifetime, and ScopedAudioHome builds on it. saveJackDeviceState and reopenJackDeviceOn steer the
 * device manager to a named JACK server. OutputRecorder replaces the source player as the device
 * callback, forwards to it, and copies what it writes. decode, firstSoundingFrame, countMismatches
 * and silentBetween compare that copy with a pooled sample. The recorder swaps itself in on
 * construction and back on destruction, so it must not outlive the main component it wraps.
 */
#include "AudioTestSupport.h"

#include <cmath>
#include <cstdlib>

namespace AudioTest
{
namespace
{
// Returns the variable's value, or the fallback when the variable is unset or set to an empty
// string.
juce::String envOr (const char* name, const char* fallback)
{
    const char* value = std::getenv (name);
    return value != nullptr && *value != 0 ? juce::String (value) : juce::String (fallback);
}
} // namespace

juce::String server44100()
{
    return envOr ("KORV_JACK_SERVER_44100", "korv44");
}

juce::String server48000()
{
    return envOr ("KORV_JACK_SERVER_48000", "korv48");
}

ScopedEnv::ScopedEnv (const char* n, const juce::String& value)
    : name (n)
{
    // The old value is copied into a std::string before setenv runs, because the pointer returned
    // by getenv need not stay valid once the environment changes.
    if (const char* old = std::getenv (n))
    {
        hadValue = true;
        oldValue = old;
    }
    setenv (n, value.toRawUTF8(), 1);
}

// Restores the earlier value, or removes the variable if it had none. Two ScopedEnv objects on the
// same name unwind correctly only in reverse order of construction.
ScopedEnv::~ScopedEnv()
{
    if (hadValue)
        setenv (name.c_str(), oldValue.c_str(), 1);
    else
        unsetenv (name.c_str());
}

// Members initialise in declaration order, so the folder exists before HOME and XDG_CONFIG_HOME
// point into it. On destruction they run in reverse, so every variable is restored before the
// folder is removed.
ScopedAudioHome::ScopedAudioHome()
    : home ("HOME", folder.get().getFullPathName()),
      config ("XDG_CONFIG_HOME", folder.file (".config").getFullPathName()),
      server ("JACK_DEFAULT_SERVER", server44100())
{
}

juce::File ScopedAudioHome::settingsFileOnDisk() const
{
    return MainComponent::settingsOptions().getDefaultFile();
}

// The state is written through the same settings options the main component reads. JUCE stores the
// output channel set as a binary mask string, so "11" enables the first two outputs.
void saveJackDeviceState()
{
    juce::XmlElement state ("DEVICESETUP");
    state.setAttribute ("deviceType", "JACK");
    state.setAttribute ("audioOutputDeviceName", "system");
    state.setAttribute ("audioInputDeviceName", "");
    state.setAttribute ("audioDeviceOutChans", "11");

    juce::PropertiesFile file (MainComponent::settingsOptions());
    file.setValue ("audioDeviceState", &state);
    file.saveIfNeeded();
}

bool reopenJackDeviceOn (juce::AudioDeviceManager& manager, const juce::String& server)
{
    // libjack reads JACK_DEFAULT_SERVER whenever a client opens, and JUCE opens a new
    // client for every device it creates.
    setenv ("JACK_DEFAULT_SERVER", server.toRawUTF8(), 1);
    // The current setup is copied before closing, so buffer size and the other settings carry
    // over; only the device names, rate and channel choice are replaced.
    auto setup = manager.getAudioDeviceSetup();
    // Closing first leaves no device open, so the setup call below has to open one, as a new
    // client on the newly named server.
    manager.closeAudioDevice();
    setup.outputDeviceName = "system";
    setup.inputDeviceName = {};
    setup.sampleRate = 0; // the server's rate is the only one there is
    setup.useDefaultOutputChannels = true;
    // The second argument marks this as the user's chosen setup, as the selector would.
    const auto error = manager.setAudioDeviceSetup (setup, true);
    return error.isEmpty() && manager.getCurrentAudioDevice() != nullptr;
}

//==============================================================================
OutputRecorder::OutputRecorder (MainComponent& m, int capacityFrames)
    : left ((size_t) capacityFrames), right ((size_t) capacityFrames), main (m)
{
    // The player is removed before the recorder is added, so each block reaches the player exactly
    // once, through the recorder.
    main.sound().audioDevices.removeAudioCallback (&main.sound().sourcePlayer);
    main.sound().audioDevices.addAudioCallback (this);
}

OutputRecorder::~OutputRecorder()
{
    main.sound().audioDevices.removeAudioCallback (this);
    main.sound().audioDevices.addAudioCallback (&main.sound().sourcePlayer);
}

void OutputRecorder::start()
{
    const juce::ScopedLock sl (lock);
    // Counters are reset under the same lock the audio callback takes, so a block can never be
    // counted against the previous recording.
    written.store (0);
    playing.store (0);
    recording = true;
}

void OutputRecorder::stop()
{
    const juce::ScopedLock sl (lock);
    recording = false;
}

void OutputRecorder::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                                        float* const* outputs, int numOutputs, int numSamples,
                                                        const juce::AudioIODeviceCallbackContext& context)
{
    // Sampled before the player renders, so a block counts as playing when the transport played at
    // its start, even if the sound ends within it.
    const bool playingBefore = main.sound().transport.isPlaying();
    // The player fills the outputs first, so the copy below holds exactly what the device
    // receives.
    main.sound().sourcePlayer.audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, numSamples,
                                                                context);

    const juce::ScopedLock sl (lock);
    if (! recording)
        return;

    if (playingBefore)
        playing.fetch_add (1);

    const int at = written.load (std::memory_order_relaxed);
    // Clamps to the space left. With capacity 240000, at 239900 and 256 samples, only 100 frames
    // are kept; after that n is 0 and frames() stays at capacity.
    const int n = juce::jmin (numSamples, (int) left.size() - at);
    for (int i = 0; i < n; ++i)
    {
        // A missing or null channel is recorded as 0.
        left[(size_t) (at + i)] = numOutputs > 0 && outputs[0] != nullptr ? outputs[0][i] : 0.0f;
        right[(size_t) (at + i)] = numOutputs > 1 && outputs[1] != nullptr ? outputs[1][i] : 0.0f;
    }
    // The release store pairs with the acquire load in frames(), so a reader that sees the new
    // count also sees the samples written before it.
    written.store (at + n, std::memory_order_release);
}

// Lifecycle calls go straight to the player, so it prepares and releases its source as if it were
// registered itself.
void OutputRecorder::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    main.sound().sourcePlayer.audioDeviceAboutToStart (device);
}

void OutputRecorder::audioDeviceStopped()
{
    main.sound().sourcePlayer.audioDeviceStopped();
}

void OutputRecorder::audioDeviceError (const juce::String& message)
{
    main.sound().sourcePlayer.audioDeviceError (message);
}

//==============================================================================
DecodedFrames decode (const CWaveData& wave)
{
    DecodedFrames frames;
    // Counts interleaved values, not frames: a stereo sample yields total / 2 frames.
    const uint32_t total = wave.ReplySamplesCount();
    if (total == 0 || wave.ReplyDataPtr() == nullptr)
        return frames;

    uint32_t bitPosition = 0, blockCounter = 0, samplesDelivered = 0, magnitudeMask = 0, signMask = 0, alignShift = 0;
    uint8_t sampleWidth = 0;
    // These locals form a private cursor handed to every call below, so decoding here leaves the
    // player's own reading position alone.
    wave.InitCounters (bitPosition, blockCounter, sampleWidth, samplesDelivered, magnitudeMask, signMask, alignShift);

    // Whole blocks of 201 values, the most one call may take: a different cut from the
    // player's 100 frames, so the two readings check each other.
    std::vector<float> values (total);
    float chunk[CWaveData::kBlockSize];
    for (uint32_t done = 0; done < total;)
    {
        // Only the last block can be short. For 44100 values, 219 blocks of 201 cover 44019, and
        // the last call takes 81.
        const uint32_t n = juce::jmin ((uint32_t) CWaveData::kBlockSize, total - done);
        wave.FillBufferWithSampleData ((long) n, chunk, bitPosition, blockCounter, sampleWidth, samplesDelivered,
                                       magnitudeMask, signMask, alignShift);
        std::copy (chunk, chunk + n, values.begin() + done);
        done += n;
    }

    const bool stereo = wave.IsStereo();
    // For stereo data with an odd value count, the trailing value is dropped.
    const size_t count = stereo ? total / 2 : total;
    frames.left.resize (count);
    frames.right.resize (count);
    for (size_t i = 0; i < count; ++i)
    {
        frames.left[i] = stereo ? values[2 * i] : values[i];
        frames.right[i] = stereo ? values[2 * i + 1] : values[i];
    }
    return frames;
}

int firstSoundingFrame (const OutputRecorder& recorder, int from)
{
    const int end = recorder.frames();
    // Only the first frames() are scanned, and a negative start is treated as 0.
    for (int i = juce::jmax (0, from); i < end; ++i)
        if (recorder.left[(size_t) i] != 0.0f || recorder.right[(size_t) i] != 0.0f)
            return i;
    return -1;
}

int countMismatches (const OutputRecorder& recorder, int offset, const DecodedFrames& expected, float gain,
                     juce::String& firstMismatch)
{
    int mismatches = 0;
    const int end = recorder.frames();
    for (size_t j = 0; j < expected.size(); ++j)
    {
        const int at = offset + (int) j;
        const float wantLeft = expected.left[j] * gain;
        const float wantRight = expected.right[j] * gain;
        // Expected frames falling before the recording or past its end count as mismatches and are
        // reported with NaN as the recorded value.
        const bool inside = at >= 0 && at < end;
        const float gotLeft = inside ? recorder.left[(size_t) at] : NAN;
        const float gotRight = inside ? recorder.right[(size_t) at] : NAN;
        // The chain multiplies by the gain once, as the expectation does; allow only a
        // rounding of that product.
        const float tolerance = 1.0e-6f;
        if (inside && std::abs (gotLeft - wantLeft) <= tolerance && std::abs (gotRight - wantRight) <= tolerance)
            continue;
        // Only the first mismatch is described; the rest are just counted.
        if (mismatches++ == 0)
            firstMismatch = "frame " + juce::String ((int) j) + ": got (" + juce::String (gotLeft, 7) + ", "
                            + juce::String (gotRight, 7) + "), want (" + juce::String (wantLeft, 7) + ", "
                            + juce::String (wantRight, 7) + ")";
    }
    return mismatches;
}

bool silentBetween (const OutputRecorder& recorder, int from, int to)
{
    // The range is clipped to what was recorded, and an empty range returns true.
    to = juce::jmin (to, recorder.frames());
    for (int i = juce::jmax (0, from); i < to; ++i)
        if (recorder.left[(size_t) i] != 0.0f || recorder.right[(size_t) i] != 0.0f)
            return false;
    return true;
}

int addToPool (CInstrument& model, const juce::File& file)
{
    unsigned long index = 0;
    if (! model.loadWaveToPool (file.getFullPathName().toRawUTF8(), index))
        return -1;
    return (int) index;
}
} // namespace AudioTest
