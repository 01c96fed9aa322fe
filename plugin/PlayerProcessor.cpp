#include "PlayerProcessor.h"

#include "PlayerEditor.h"
#include "PlayerState.h"

PlayerProcessor::PlayerProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    loader.request ({}, -1);
}

PlayerProcessor::~PlayerProcessor() = default;

void PlayerProcessor::choose (const juce::String& file, int articulation)
{
    loader.request (file, articulation);
}

float PlayerProcessor::takePeak (int channel)
{
    return peaks[(size_t)juce::jlimit (0, 1, channel)].exchange (0.0f, std::memory_order_acq_rel);
}

void PlayerProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    player.prepareToPlay (samplesPerBlock, sampleRate);
    loader.setRate (sampleRate);
}

bool PlayerProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono();
}

void PlayerProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    player.renderNextBlock (buffer, 0, buffer.getNumSamples(), midi);
    for (int c = 0; c < std::min (2, buffer.getNumChannels()); ++c)
    {
        const float level = buffer.getMagnitude (c, 0, buffer.getNumSamples());
        auto& peak = peaks[(size_t)c];
        float seen = peak.load (std::memory_order_relaxed);
        while (level > seen && !peak.compare_exchange_weak (seen, level, std::memory_order_acq_rel))
        {
        }
    }
    midi.clear();
}

juce::AudioProcessorEditor* PlayerProcessor::createEditor()
{
    return new PlayerEditor (*this);
}

void PlayerProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    PlayerState state;
    state.file = loader.file();
    state.articulation = loader.articulation();
    state.status = InstrumentLoader::statusName (loader.status());
    destData = state.toData();
}

void PlayerProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    PlayerState state;
    if (sizeInBytes > 0 && state.fromData (data, (size_t)sizeInBytes))
        choose (state.file, state.articulation);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PlayerProcessor();
}
