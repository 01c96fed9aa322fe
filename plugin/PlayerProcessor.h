#pragma once

#include "InstrumentLoader.h"
#include "InstrumentPlayer.h"

#include <atomic>
#include <juce_audio_processors/juce_audio_processors.h>

/**
    The korvplayer plugin: a ".kci" instrument played from MIDI by the same engine as the
    editor's player and `kcitool render`, with the instrument loaded off the audio thread.
    Its state is a PlayerState; it has no parameters.
*/
class PlayerProcessor : public juce::AudioProcessor
{
public:
    PlayerProcessor();
    ~PlayerProcessor() override;

    /** Plays `file` as `articulation` (-1: kit), once loaded. Any thread but the audio thread. */
    void choose (const juce::String& file, int articulation);
    InstrumentLoader& getLoader() { return loader; }

    /** The highest absolute sample of the left and the right output since the last call. */
    float takePeak (int channel);

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return "KorvPlayer"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

private:
    // The loader feeds the player, so it goes first.
    InstrumentPlayer player{InstrumentPlayer::kHostVoiceLimit};
    InstrumentLoader loader{player};
    std::array<std::atomic<float>, 2> peaks{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayerProcessor)
};
