#include "WaveLevel.h"

#include "WaveData.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

float CWaveLevel::Measure (const CWaveData& wave)
{
    if (wave.ReplySamplesCount() == 0 || wave.ReplyDataPtr() == nullptr)
        return 0.0f;

    // The values playback would deliver: a cursor from the start of the stream, the values past
    // the sample's end zero.
    const int channels = wave.IsStereo() ? 2 : 1;
    std::vector<float> values ((size_t) kMeasuredFrames * (size_t) channels);
    uint32_t bitPosition = 0, blockCounter = 0, samplesDelivered = 0, magnitudeMask = 0, signMask = 0, alignShift = 0;
    uint8_t sampleWidth = 0;
    wave.InitCounters (bitPosition, blockCounter, sampleWidth, samplesDelivered, magnitudeMask, signMask, alignShift);
    wave.FillBufferWithSampleData ((long) values.size(), values.data(), bitPosition, blockCounter, sampleWidth,
                                   samplesDelivered, magnitudeMask, signMask, alignShift);

    juce::AudioBuffer<float> buffer (2, kMeasuredFrames);
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    const float* next = values.data();
    for (int i = 0; i < kMeasuredFrames; ++i)
    {
        left[i] = *next++;
        right[i] = channels == 2 ? *next++ : left[i];
    }

    const int n = kMeasuredFrames;
    const float r = (buffer.getRMSLevel (0, 0, n) + buffer.getRMSLevel (1, 0, n)) * 0.5f;

    // 300 × RMS + 70 × peak, in the order (and single precision) that earlier files were
    // measured with, so levels and the volumes derived from them stay comparable.
    float level = 1000.0f * r;
    const float p = buffer.getMagnitude (0, n);
    level = (3.0f * level + p * 100.0f * 7.0f) / 10.0f;
    return level;
}
