// The outlines the editor's cells draw: what a sample's peaks hold (both channels, short and
// long samples, samples of an opened file read through the pool's safe path), and the cache
// that measures them off the caller's thread, once per sample.
#include "InstrumentFileTestRecords.h"
#include "PeakCache.h"
#include "TestAudioFiles.h"
#include "WavePeaks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>

using namespace KciTest;

namespace
{
using Generator = std::function<float (int frame, int channel)>;

/** A wave in compressed form, as the pool holds one read from a file. */
std::unique_ptr<CWaveData> waveOf (int channels, int frames, const Generator& generator)
{
    auto wave = std::make_unique<CWaveData>();
    wave->sampleRate = 44100;
    wave->channelsCount = channels;
    wave->stereo = channels == 2;
    wave->samplesCount = (uint32_t) (frames * channels);
    wave->framesCount = (uint32_t) frames;
    wave->floatData = new float[wave->samplesCount];
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            wave->floatData[f * channels + c] = generator (f, c);
    EXPECT_TRUE (wave->compressFloatData());
    return wave;
}

constexpr int kBuckets = CWavePeaks::kBuckets;
constexpr float kCodecStep = 1.0e-4f; // far above the codec's 24-bit rounding
} // namespace

TEST (WavePeaks, EachStretchHoldsTheLowestAndHighestValueOfEitherChannel)
{
    struct Case
    {
        const char* name;
        int channels;
        int frames;
        Generator generator;
        std::function<std::pair<float, float> (int bucket)> expected; // low, high
    };
    // 100 frames a stretch: a square of 50-frame halves reaches both extremes in each.
    const int frames = 100 * kBuckets;
    const Case cases[] = {
        { "loud first half, silent second half", 1, frames,
          [] (int f, int) { return f < frames / 2 ? ((f / 50) % 2 == 0 ? 0.8f : -0.8f) : 0.0f; },
          [] (int b) { return b < kBuckets / 2 ? std::pair (-0.8f, 0.8f) : std::pair (0.0f, 0.0f); } },
        { "silent first half, loud second half", 1, frames,
          [] (int f, int) { return f >= frames / 2 ? ((f / 50) % 2 == 0 ? 0.5f : -0.25f) : 0.0f; },
          [] (int b) { return b >= kBuckets / 2 ? std::pair (-0.25f, 0.5f) : std::pair (0.0f, 0.0f); } },
        { "stereo: the low of one channel, the high of the other", 2, frames,
          [] (int, int c) { return c == 0 ? 0.2f : -0.6f; },
          [] (int) { return std::pair (-0.6f, 0.2f); } },
        { "a ramp over the stretches, right channel silent", 2, frames,
          [] (int f, int c) { return c == 0 ? (float) (f / 100) / kBuckets : 0.0f; },
          [] (int b) { return std::pair (0.0f, (float) b / kBuckets); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto wave = waveOf (c.channels, c.frames, c.generator);
        const auto peaks = CWavePeaks::Measure (*wave);
        EXPECT_EQ (peaks.frames, (uint32_t) c.frames);
        for (int b = 0; b < kBuckets; ++b)
        {
            SCOPED_TRACE (b);
            const auto [low, high] = c.expected (b);
            ASSERT_NEAR (peaks.lows[(size_t) b], low, kCodecStep);
            ASSERT_NEAR (peaks.highs[(size_t) b], high, kCodecStep);
        }
    }
}

TEST (WavePeaks, ASampleShorterThanTheStretchesFillsEveryStretchWithItsFrames)
{
    const int frames = 10;
    const auto wave = waveOf (1, frames, [] (int f, int) { return 0.1f * (float) (f + 1); });
    const auto peaks = CWavePeaks::Measure (*wave);
    ASSERT_EQ (peaks.frames, (uint32_t) frames);
    for (int b = 0; b < kBuckets; ++b)
    {
        SCOPED_TRACE (b);
        // The frame shown at stretch b: the last one whose own stretch is not after b.
        int frame = 0;
        while (frame + 1 < frames && (frame + 1) * kBuckets / frames <= b)
            ++frame;
        ASSERT_NEAR (peaks.lows[(size_t) b], 0.1f * (float) (frame + 1), kCodecStep);
        ASSERT_NEAR (peaks.highs[(size_t) b], 0.1f * (float) (frame + 1), kCodecStep);
    }
}

TEST (WavePeaks, AWaveWithoutAudioIsSilent)
{
    const CWaveData empty;
    const auto peaks = CWavePeaks::Measure (empty);
    EXPECT_EQ (peaks.frames, 0u);
    for (int b = 0; b < kBuckets; ++b)
    {
        EXPECT_EQ (peaks.lows[(size_t) b], 0.0f);
        EXPECT_EQ (peaks.highs[(size_t) b], 0.0f);
    }
}

TEST (WavePeaks, ASampleOfAnOpenedFileMeasuresAsItsOwnedCopyAndACutFileGivesItsHead)
{
    // Stereo and long enough that all but its head stays in the file.
    CInstrument original (44100);
    const uint32_t values = 2 * 70001;
    original.wavePool.AddWaveData (makeWave (makeStream (values, 25, 3), 2, 44100, "long"));
    original.loadWave (0, 0, 0, 0, 0);
    original.wavePool.sampleRate = 44100;
    TestAudioFiles::TempFolder folder;
    const auto path = pathOf (folder.file ("open.kci"));
    ASSERT_TRUE (original.ConvertInstrument (path.c_str())) << original.lastError;
    CInstrument opened (44100);
    ASSERT_TRUE (opened.LoadCompressedInstrument (path.c_str())) << opened.lastError;
    const auto& wave = *opened.wavePool.ReplyWaveData (0);
    ASSERT_TRUE (wave.IsInFile());

    const auto expected = CWavePeaks::Measure (*original.wavePool.ReplyWaveData (0));
    const auto measured = CWavePeaks::Measure (wave);
    EXPECT_EQ (measured.frames, expected.frames);
    EXPECT_EQ (measured.lows, expected.lows);
    EXPECT_EQ (measured.highs, expected.highs);
    // A random 25-bit pattern fills the range: the outline is not silence compared with silence.
    EXPECT_LT (expected.lows[kBuckets - 1], -0.5f);
    EXPECT_GT (expected.highs[kBuckets - 1], 0.5f);

    // Cut behind the program: its head as before, silence after, and no stop.
    std::filesystem::resize_file (path, 3000);
    const auto cut = CWavePeaks::Measure (wave);
    const int headBuckets = (int) ((uint64_t) CWaveData::kHeadFrames * kBuckets / measured.frames);
    for (int b = 0; b < headBuckets; ++b)
    {
        EXPECT_EQ (cut.lows[(size_t) b], expected.lows[(size_t) b]) << b;
        EXPECT_EQ (cut.highs[(size_t) b], expected.highs[(size_t) b]) << b;
    }
    EXPECT_EQ (cut.lows[kBuckets - 1], 0.0f);
    EXPECT_EQ (cut.highs[kBuckets - 1], 0.0f);
}

TEST (PeakCache, MeasuresEachSampleOnceAndReportsIt)
{
    const auto loud = waveOf (1, 4410, [] (int, int) { return 0.5f; });
    const auto quiet = waveOf (2, 4410, [] (int, int c) { return c == 0 ? 0.1f : -0.1f; });
    std::atomic<int> reports { 0 };
    CPeakCache cache ([&] (const CWaveData* wave) {
        EXPECT_TRUE (wave == loud.get() || wave == quiet.get());
        ++reports;
    });
    EXPECT_EQ (cache.find (*loud), nullptr);

    // Asked for by several cells, and again while it waits or after it was measured.
    for (int i = 0; i < 3; ++i)
    {
        cache.request (*loud);
        cache.request (*quiet);
    }
    cache.waitUntilIdle();
    cache.request (*loud);
    cache.waitUntilIdle();

    EXPECT_EQ (cache.ReplyMeasurements(), 2u);
    EXPECT_EQ (reports.load(), 2);
    const auto peaks = cache.find (*loud);
    ASSERT_NE (peaks, nullptr);
    EXPECT_NEAR (peaks->highs[0], 0.5f, kCodecStep);
    EXPECT_EQ (peaks, cache.find (*loud)); // one measurement, shared
    ASSERT_NE (cache.find (*quiet), nullptr);
    EXPECT_NEAR (cache.find (*quiet)->lows[0], -0.1f, kCodecStep);
}

TEST (PeakCache, ForgetsEverythingAndNeverServesAChangedStream)
{
    auto wave = waveOf (1, 4410, [] (int, int) { return 0.5f; });
    CPeakCache cache;
    cache.request (*wave);
    cache.waitUntilIdle();
    ASSERT_NE (cache.find (*wave), nullptr);

    cache.forgetAll();
    EXPECT_EQ (cache.find (*wave), nullptr);
    cache.request (*wave);
    cache.waitUntilIdle();
    ASSERT_NE (cache.find (*wave), nullptr);
    EXPECT_EQ (cache.ReplyMeasurements(), 2u);

    // The same wave with another stream (as a rate conversion leaves it): the old outline is
    // not shown, and a request measures the new stream.
    auto other = waveOf (1, 8820, [] (int, int) { return -0.25f; });
    wave->adoptStreamOf (*other);
    wave->samplesCount = other->samplesCount;
    EXPECT_EQ (cache.find (*wave), nullptr);
    cache.request (*wave);
    cache.waitUntilIdle();
    const auto peaks = cache.find (*wave);
    ASSERT_NE (peaks, nullptr);
    EXPECT_NEAR (peaks->lows[0], -0.25f, kCodecStep);
    EXPECT_EQ (peaks->frames, 8820u);
}
