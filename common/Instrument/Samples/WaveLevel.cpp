#include "WaveLevel.h"

#include "WaveData.h"

#include <algorithm>
#include <cmath>
#include <vector>

float CWaveLevel::Measure (const CWaveData& wave)
{
    if (wave.ReplySamplesCount() == 0 || wave.ReplyDataPtr() == nullptr)
        return 0.0f;

    // From a view of the stream's start that this thread reuses: opening an instrument
    // measures every filled cell, and fresh memory per cell cost more in first-touch page
    // faults than the decoding itself.
    thread_local std::vector<unsigned char> scratch;
    return MeasureStream (wave.PrefixView ((uint32_t)kMeasuredFrames, scratch), wave.ReplySamplesCount(),
                          wave.IsStereo());
}

float CWaveLevel::MeasureStream (const CStreamView& view, uint64_t samples, bool stereo)
{
    if (samples == 0 || view.data == nullptr)
        return 0.0f;
    // The values playback would deliver: from the start of the stream, the values past the
    // sample's end zero, decoded a chunk at a time into the stack.
    const int channels = stereo ? 2 : 1;
    uint32_t bitPosition = 0, blockCounter = CWaveData::kBlockSize, magnitudeMask = 0, signMask = 0, alignShift = 0;
    uint8_t sampleWidth = 0;
    uint64_t valuesLeft = samples;

    // The sums and the peak in the order and precision juce::AudioBuffer's getRMSLevel and
    // getMagnitude use, so levels stay exactly what earlier versions measured.
    constexpr int kChunkFrames = 1024;
    float values[kChunkFrames * 2];
    double sumLeft = 0.0, sumRight = 0.0;
    float peak = 0.0f;
    for (int done = 0; done < kMeasuredFrames; done += kChunkFrames)
    {
        const int frames = std::min (kChunkFrames, kMeasuredFrames - done);
        const uint64_t wanted = std::min<uint64_t> ((uint64_t) (frames * channels), valuesLeft);
        const uint64_t got = view.fillCursor (values, wanted, view.bits, bitPosition, blockCounter, sampleWidth,
                                              magnitudeMask, signMask, alignShift);
        valuesLeft -= got;
        std::fill (values + got, values + frames * channels, 0.0f);
        const float* next = values;
        for (int i = 0; i < frames; ++i)
        {
            const float left = *next++;
            const float right = channels == 2 ? *next++ : left;
            sumLeft += left * left;
            sumRight += right * right;
            peak = std::max ({ peak, left, -left, right, -right });
        }
    }

    const double n = (double) kMeasuredFrames;
    const float r = ((float) std::sqrt (sumLeft / n) + (float) std::sqrt (sumRight / n)) * 0.5f;

    // 300 × RMS + 70 × peak, in the order (and single precision) that earlier files were
    // measured with, so levels and the volumes derived from them stay comparable.
    float level = 1000.0f * r;
    level = (3.0f * level + peak * 100.0f * 7.0f) / 10.0f;
    return level;
}
