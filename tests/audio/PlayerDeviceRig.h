#pragma once

#include "InstrumentPlayer.h"
#include "JackOutputs.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <vector>

/**
    The instrument player on the real JACK device "system", as the editor plays it: an
    AudioSourcePlayer pulls the player, device notes reach it through a MidiMessageCollector,
    and the two output channels are copied, as they leave for the device, into preallocated
    memory.
*/
class PlayerDeviceRig : public juce::AudioIODeviceCallback
{
public:
    /** Device notes, time-stamped as a MIDI input stamps them, handed to the player per block. */
    struct CollectorFeed : public PlayerMidiFeed
    {
        void nextBlock (juce::MidiBuffer& block, int numSamples) override
        {
            collector.removeNextBlockOfMessages (block, numSamples);
        }
        juce::MidiMessageCollector collector;
    };

    explicit PlayerDeviceRig (int capacityFrames) : left ((size_t) capacityFrames), right ((size_t) capacityFrames)
    {
        player.setMidiFeed (&feed);
        sourcePlayer.setSource (&player);
    }

    ~PlayerDeviceRig() override
    {
        manager.removeAudioCallback (this);
        manager.closeAudioDevice();
        sourcePlayer.setSource (nullptr);
    }

    /** Opens the JACK device "system" of the current JACK_DEFAULT_SERVER with two outputs, and
        returns once both are connected. */
    bool open()
    {
        juce::XmlElement state ("DEVICESETUP");
        state.setAttribute ("deviceType", "JACK");
        state.setAttribute ("audioOutputDeviceName", "system");
        state.setAttribute ("audioInputDeviceName", "");
        state.setAttribute ("audioDeviceOutChans", "11");
        manager.initialise (0, 2, &state, false);
        if (manager.getCurrentAudioDevice() == nullptr || manager.getCurrentAudioDeviceType() != "JACK")
            return false;
        manager.addAudioCallback (this);
        // Until both outputs count as active, the right channel would be recorded as silence.
        return AudioTest::waitForActiveOutputs (*manager.getCurrentAudioDevice(), 2);
    }

    /** A note as a MIDI input device delivers it. */
    void send (const juce::MidiMessage& message)
    {
        feed.collector.addMessageToQueue (message.withTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001));
    }

    int frames() const { return written.load (std::memory_order_acquire); }
    int capacity() const { return (int) left.size(); }

    /** Waits until the device has delivered `condition`, checking every few milliseconds; the
        timeout only keeps a broken device from hanging the run. */
    template <typename Condition>
    static bool waitFor (Condition condition, int timeoutMs = 20000)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounterHiRes() > end)
                return false;
            juce::Thread::sleep (2);
        }
        return true;
    }

    /** The first recorded frame at or after `from` where either channel is not 0, or -1. */
    int firstSoundingFrame (int from) const
    {
        const int end = frames();
        for (int i = std::max (0, from); i < end; ++i)
            if (left[(size_t) i] != 0.0f || right[(size_t) i] != 0.0f)
                return i;
        return -1;
    }

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override
    {
        sourcePlayer.audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, numSamples, context);
        const int at = written.load (std::memory_order_relaxed);
        const int n = std::min (numSamples, (int) left.size() - at);
        for (int i = 0; i < n; ++i)
        {
            left[(size_t) (at + i)] = numOutputs > 0 && outputs[0] != nullptr ? outputs[0][i] : 0.0f;
            right[(size_t) (at + i)] = numOutputs > 1 && outputs[1] != nullptr ? outputs[1][i] : 0.0f;
        }
        written.store (at + std::max (0, n), std::memory_order_release);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice* device) override
    {
        feed.collector.reset (device->getCurrentSampleRate());
        sourcePlayer.audioDeviceAboutToStart (device);
    }

    void audioDeviceStopped() override { sourcePlayer.audioDeviceStopped(); }

    InstrumentPlayer player;
    CollectorFeed feed;
    juce::AudioSourcePlayer sourcePlayer;
    juce::AudioDeviceManager manager;
    std::vector<float> left, right;

private:
    std::atomic<int> written { 0 };
};
