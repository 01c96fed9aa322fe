#include "LayerMath.h"
#include "WaveData.h"
#include "WaveLevel.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

TEST (LayerMathTest, VolumeLawScalesEveryRowToTheTopRow)
{
    // Two rows, velocities 64 and 0, mean levels 20 and 10.
    std::vector<float> minVolumes, maxVolumes;
    CLayerMath::VolumesFromLevels ({ 20.0f, 10.0f }, { 64.0f, 0.0f }, minVolumes, maxVolumes);
    ASSERT_EQ (minVolumes.size(), 2u);
    EXPECT_FLOAT_EQ (minVolumes[0], 64.0f / 127.0f);
    EXPECT_FLOAT_EQ (maxVolumes[0], 1.0f);
    EXPECT_FLOAT_EQ (minVolumes[1], 0.0f);
    EXPECT_FLOAT_EQ (maxVolumes[1], 2.0f * 64.0f / 127.0f);

    // A row without a level keeps its own loudness instead of an infinite volume.
    CLayerMath::VolumesFromLevels ({ 20.0f, 0.0f }, { 64.0f, 0.0f }, minVolumes, maxVolumes);
    EXPECT_FLOAT_EQ (maxVolumes[1], 64.0f / 127.0f);
}

TEST (LayerMathTest, ReleaseTimesRunEvenlyFromTheBottomToTheTopLayer)
{
    EXPECT_FLOAT_EQ (CLayerMath::ReleaseTimeForLayer (0, 3, 0.5f, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ (CLayerMath::ReleaseTimeForLayer (1, 3, 0.5f, 1.0f), 0.75f);
    EXPECT_FLOAT_EQ (CLayerMath::ReleaseTimeForLayer (2, 3, 0.5f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ (CLayerMath::ReleaseTimeForLayer (0, 1, 0.5f, 1.0f), 0.5f);
}

TEST (LayerMathTest, AutoSpreadsVelocitiesFromTheTopRowDown)
{
    EXPECT_EQ (CLayerMath::AutoVelocities (4), (std::vector<int> { 93, 62, 31, 0 }));
    EXPECT_EQ (CLayerMath::AutoVelocities (3), (std::vector<int> { 84, 42, 0 }));
    EXPECT_EQ (CLayerMath::AutoVelocities (1), (std::vector<int> { 0 }));
}

namespace
{
/** Makes `wave` a 44100 Hz sample of `frames` frames whose interleaved values are value(i). */
template <typename Value>
void encode (CWaveData& wave, int frames, int channels, Value value)
{
    wave.samplesCount = (uint32_t) (frames * channels);
    wave.channelsCount = channels;
    wave.stereo = channels == 2;
    wave.sampleRate = 44100;
    wave.floatData = new float[(size_t) frames * (size_t) channels];
    for (int i = 0; i < frames * channels; ++i)
        wave.floatData[i] = value (i);
    wave.compressFloatData();
}
} // namespace

TEST (WaveLevelTest, LevelIsRmsAndPeakOfTheFirst22050FramesOfPlayback)
{
    // A square wave of amplitude 0.5 (exact in the codec): RMS 0.5 and peak 0.5 where it plays,
    // silence after its end counts in the RMS, and a mono sample plays on both channels.
    const auto levelOf = [] (int frames, int channels) {
        CWaveData wave;
        encode (wave, frames, channels, [&] (int i) { return (i / channels) % 2 == 0 ? 0.5f : -0.5f; });
        return CWaveLevel::Measure (wave);
    };
    EXPECT_NEAR (levelOf (30000, 1), 300.0f * 0.5f + 70.0f * 0.5f, 1e-3f);
    EXPECT_NEAR (levelOf (30000, 2), 300.0f * 0.5f + 70.0f * 0.5f, 1e-3f);
    EXPECT_NEAR (levelOf (11025, 1), 300.0f * std::sqrt (0.125f) + 70.0f * 0.5f, 1e-3f);
    EXPECT_EQ (CWaveLevel::Measure (CWaveData()), 0.0f);
}

TEST (WaveLevelTest, LevelIsExactlyWhatAWholeBufferMeasurementGives)
{
    // Levels feed the stored volumes, so the chunked measurement must give the very float a
    // half-second juce::AudioBuffer measurement of the same playback gives, for mono and for
    // stereo with different channels, shorter and longer than the measured span.
    for (const auto& [frames, channels] : std::vector<std::pair<int, int>> { { 30000, 2 }, { 5000, 2 }, { 23001, 1 } })
    {
        SCOPED_TRACE (std::to_string (frames) + " frames, " + std::to_string (channels) + " channels");
        CWaveData wave;
        juce::Random random (frames);
        encode (wave, frames, channels, [&] (int i) { return (random.nextFloat() - 0.5f) * (i % channels == 0 ? 1.6f : 0.4f); });

        const int n = CWaveLevel::kMeasuredFrames;
        std::vector<float> values ((size_t) (n * channels));
        uint32_t bit = 0, block = 0, delivered = 0, magnitude = 0, sign = 0, align = 0;
        uint8_t width = 0;
        wave.InitCounters (bit, block, width, delivered, magnitude, sign, align);
        wave.FillBufferWithSampleData ((long) values.size(), values.data(), bit, block, width, delivered, magnitude, sign, align);
        juce::AudioBuffer<float> buffer (2, n);
        for (int i = 0; i < n; ++i)
        {
            buffer.setSample (0, i, values[(size_t) (i * channels)]);
            buffer.setSample (1, i, values[(size_t) (i * channels + channels - 1)]);
        }
        const float rms = (buffer.getRMSLevel (0, 0, n) + buffer.getRMSLevel (1, 0, n)) * 0.5f;
        const float expected = (3.0f * (1000.0f * rms) + buffer.getMagnitude (0, n) * 100.0f * 7.0f) / 10.0f;
        EXPECT_EQ (CWaveLevel::Measure (wave), expected);
    }
}
