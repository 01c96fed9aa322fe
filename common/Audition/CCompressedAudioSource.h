#pragma once

#include "WaveData.h"

#include <juce_audio_basics/juce_audio_basics.h>

/**
    Plays a pool sample straight from its compressed stream, decoding 100 frames at a time
    through a reading cursor, always into two output channels (a mono sample on both).
    A forward-only stream: positions are stored but never sought; to hear a sample again
    from its start, make a new source. The sample must outlive the source and stay
    unchanged while it plays.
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
    /** Frames of the sample (not values: a stereo sample has two values per frame). */
    juce::int64 getTotalLength() const override;
    bool isLooping() const override;

    /** Frames decoded per call into the reading cursor: 100 stereo frames are 200 values,
        within the 201 (one block) that one call may cross. */
    static constexpr int kFramesPerChunk = 100;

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
