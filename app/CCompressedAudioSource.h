#pragma once

#include "WaveData.h"

#include <juce_audio_basics/juce_audio_basics.h>

/**
    Plays a pool sample straight from its compressed stream, decoding 100 frames at a time
    through a reading cursor. A forward-only stream: to hear a sample again, make a new source.
*/
class CCompressedAudioSource : public juce::PositionableAudioSource
{
public:
    CCompressedAudioSource (int waveIndex, CWaveData& wave);
    ~CCompressedAudioSource() override = default;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;
    void setNextReadPosition (juce::int64 position) override;
    juce::int64 getNextReadPosition() const override;
    juce::int64 getTotalLength() const override;
    bool isLooping() const override;

    CWaveData& wave;
    juce::int64 nextReadPosition = 0;
    bool needsStart = true;
    uint32_t bitPosition = 0;
    uint32_t blockCounter = 0;
    uint8_t sampleWidth = 0;
    uint32_t samplesDelivered = 0;
    uint32_t magnitudeMask = 0;
    uint32_t signMask = 0;
    uint32_t alignShift = 0;
    bool finished = false;
};
