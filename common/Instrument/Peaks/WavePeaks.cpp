#include "WavePeaks.h"

#include "WaveData.h"

#include <algorithm>
#include <vector>

namespace
{
/** The first frame of stretch `bucket` of `frames` frames: ceil (bucket * frames / kBuckets). */
uint64_t firstFrameOf (uint64_t bucket, uint64_t frames)
{
    return (bucket * frames + CWavePeaks::kBuckets - 1) / CWavePeaks::kBuckets;
}
} // namespace

CWavePeaks CWavePeaks::Measure (const CWaveData& wave)
{
    CWavePeaks peaks;
    const unsigned channels = wave.IsStereo() ? 2u : 1u;
    const uint32_t frames = wave.ReplySamplesCount() / channels;
    if (frames == 0 || wave.ReplyDataPtr() == nullptr)
        return peaks;
    peaks.frames = frames;

    // This thread's scratch, kept from sample to sample: a sample of an opened file is read
    // whole into it, and fresh memory per sample would cost more in first-touch page faults
    // than the decoding.
    thread_local std::vector<unsigned char> scratch;
    const CStreamView view = wave.PrefixView (frames, scratch);
    uint32_t bitPosition = 0, blockCounter = CWaveData::kBlockSize, magnitudeMask = 0, signMask = 0, alignShift = 0;
    uint8_t sampleWidth = 0;

    std::array<bool, kBuckets> touched {};
    peaks.lows.fill (1.0f);
    peaks.highs.fill (-1.0f);
    uint64_t bucket = 0;
    uint64_t nextStart = firstFrameOf (1, frames);

    constexpr int kChunkFrames = 1024;
    float values[kChunkFrames * 2];
    for (uint64_t frame = 0; frame < frames;)
    {
        const uint64_t wanted = std::min<uint64_t> (kChunkFrames, frames - frame) * channels;
        const uint64_t got = view.fillCursor (values, wanted, wave.ReplyCompressedDataSizeInBits(), bitPosition,
                                              blockCounter, sampleWidth, magnitudeMask, signMask, alignShift);
        // A stream that ends early (only the head of a file that changed) is silence after it;
        // its stretches stay untouched and are filled below.
        if (got < channels)
            break;
        const float* next = values;
        for (uint64_t i = 0; i + channels <= got; i += channels, ++frame)
        {
            if (frame >= nextStart)
            {
                bucket = std::min<uint64_t> (frame * kBuckets / frames, kBuckets - 1);
                nextStart = firstFrameOf (bucket + 1, frames);
            }
            float low = *next, high = *next;
            ++next;
            if (channels == 2)
            {
                low = std::min (low, *next);
                high = std::max (high, *next);
                ++next;
            }
            peaks.lows[bucket] = std::min (peaks.lows[bucket], low);
            peaks.highs[bucket] = std::max (peaks.highs[bucket], high);
            touched[bucket] = true;
        }
        if (got < wanted)
            break;
    }

    // Stretches without a frame (a sample shorter than kBuckets frames, or a stream cut short)
    // take the stretch before them, or silence.
    for (int b = 0; b < kBuckets; ++b)
    {
        if (touched[(size_t) b])
        {
            peaks.lows[(size_t) b] = std::clamp (peaks.lows[(size_t) b], -1.0f, 1.0f);
            peaks.highs[(size_t) b] = std::clamp (peaks.highs[(size_t) b], -1.0f, 1.0f);
            continue;
        }
        const bool shorter = frames < (uint32_t) kBuckets && b > 0 && touched[(size_t) b - 1];
        peaks.lows[(size_t) b] = shorter ? peaks.lows[(size_t) b - 1] : 0.0f;
        peaks.highs[(size_t) b] = shorter ? peaks.highs[(size_t) b - 1] : 0.0f;
        touched[(size_t) b] = shorter;
    }
    return peaks;
}
