// Sample-rate conversion of a wave: exact lengths, alignment, no lost tail, refused pairs.
#include "WaveData.h"
#include "WaveConverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
/** A compressed wave of `frames` frames whose value at (frame, channel) is given. */
std::unique_ptr<CWaveData> makeWave (size_t frames, int channels, uint32_t rate,
                                     const std::function<float (size_t, int)>& value)
{
    auto wave = std::make_unique<CWaveData>();
    wave->floatData = new float[frames * (size_t)channels + 1];
    for (size_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            wave->floatData[f * (size_t)channels + (size_t)c] = value (f, c);
    wave->samplesCount = (uint32_t)(frames * (size_t)channels);
    wave->channelsCount = channels;
    wave->stereo = channels == 2;
    wave->sampleRate = rate;
    wave->framesCount = (uint32_t)frames;
    wave->compressFloatData();
    return wave;
}

std::vector<float> decodeAll (const CWaveData& wave)
{
    std::vector<float> values (wave.ReplySamplesCount());
    wave.decodeToBuffer (values.data());
    return values;
}

constexpr double kTwoPi = 6.283185307179586;

/** Left: 1 kHz at 0.5; right: 3 kHz at 0.25. Whole cycles in one second at any rate used. */
float tone (double seconds, int channel)
{
    return channel == 0 ? (float)(0.5 * std::sin (kTwoPi * 1000.0 * seconds))
                        : (float)(0.25 * std::sin (kTwoPi * 3000.0 * seconds));
}

/** Largest difference from the ideal tone at `rate`, over frames [from, to). */
double largestError (const std::vector<float>& values, int channels, uint32_t rate, size_t from, size_t to)
{
    double largest = 0.0;
    for (size_t f = from; f < to; ++f)
        for (int c = 0; c < channels; ++c)
            largest = std::max (largest, std::fabs ((double)values[f * (size_t)channels + (size_t)c] -
                                                    (double)tone ((double)f / rate, c)));
    return largest;
}
} // namespace

TEST (WaveDataResample, GivesExactlyTheFramesOfTheWholeInput)
{
    const struct
    {
        uint32_t from, to;
        size_t frames;
    } cases[] = {
        {44100, 48000, 1000}, {48000, 44100, 1000}, {44100, 22050, 1001}, {22050, 44100, 333},
        {96000, 44100, 4801}, {8000, 48000, 100},   {44100, 48000, 1},    {44100, 48000, 0},
    };
    for (const auto& c : cases)
    {
        for (int channels : {1, 2})
        {
            SCOPED_TRACE (testing::Message()
                          << c.from << " -> " << c.to << ", " << c.frames << " frames, " << channels << " channels");
            auto wave = makeWave (c.frames, channels, c.from,
                                  [] (size_t f, int ch) { return ch == 0 ? 0.5f : -0.5f + (float)f * 1e-6f; });
            CWaveConverter::ResampleData (*wave, c.from, c.to);
            const size_t expectedFrames = c.frames * c.to / c.from;
            EXPECT_EQ (wave->ReplySamplesCount(), expectedFrames * (size_t)channels);
            EXPECT_EQ (wave->sampleRate, c.to);
            EXPECT_EQ (wave->ReplyFramesCount(), c.frames) << "the loaded frame count is not changed";
            EXPECT_EQ (wave->ReplyFloatData(), nullptr) << "only the stream is kept";
            ASSERT_NE (wave->ReplyDataPtr(), nullptr);
        }
    }
}

TEST (WaveDataResample, SineKeepsItsLengthFrequencyAndTailThroughARoundTrip)
{
    // One second of a stereo tone at 44.1 kHz, to 48 kHz and back.
    const size_t frames = 44100;
    auto wave = makeWave (frames, 2, 44100, [] (size_t f, int c) { return tone ((double)f / 44100.0, c); });
    const auto original = decodeAll (*wave);

    CWaveConverter::ResampleData (*wave, 44100, 48000);
    ASSERT_EQ (wave->ReplySamplesCount(), 2u * 48000u);
    const auto up = decodeAll (*wave);
    // Inside: the ideal tone at the new rate, sample for sample (so aligned, same frequency).
    EXPECT_LT (largestError (up, 2, 48000, 100, 48000 - 100), 1e-5);
    // At both ends the converter sees the silence around the sample; the tail is still there.
    EXPECT_LT (largestError (up, 2, 48000, 0, 100), 0.01);
    EXPECT_LT (largestError (up, 2, 48000, 48000 - 100, 48000), 0.01);

    CWaveConverter::ResampleData (*wave, 48000, 44100);
    ASSERT_EQ (wave->ReplySamplesCount(), 2u * 44100u);
    EXPECT_EQ (wave->sampleRate, 44100u);
    const auto back = decodeAll (*wave);
    EXPECT_LT (largestError (back, 2, 44100, 100, frames - 100), 1e-5);
    EXPECT_LT (largestError (back, 2, 44100, 0, 100), 0.01);
    EXPECT_LT (largestError (back, 2, 44100, frames - 100, frames), 0.01);

    // The channels stay apart: the left keeps its level, the right its own.
    double left = 0.0, right = 0.0;
    for (size_t f = 1000; f < 2000; ++f)
    {
        left = std::max (left, (double)std::fabs (back[2 * f]));
        right = std::max (right, (double)std::fabs (back[2 * f + 1]));
    }
    EXPECT_NEAR (left, 0.5, 0.01);
    EXPECT_NEAR (right, 0.25, 0.01);
    EXPECT_LT (std::fabs ((double)back[2 * 22050] - (double)original[2 * 22050]), 1e-5);
}

TEST (WaveDataResample, RefusedPairsChangeNothing)
{
    const struct
    {
        uint32_t from, to;
        const char* why;
    } cases[] = {
        {48000, 100, "a target rate below any audio rate"},
        {44100, 800000, "a target rate above any audio rate"},
        {500, 44100, "a source rate below any audio rate"},
        {768000, 1000, "500 frames would become none"},
        {0, 44100, "no source rate"},
        {44100, 0, "no target rate"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.why);
        auto wave = makeWave (500, 2, c.from, [] (size_t f, int) { return (float)f / 1000.0f; });
        const unsigned char* stream = wave->ReplyDataPtr();
        const auto bits = wave->ReplyCompressedDataSizeInBits();
        const auto before = decodeAll (*wave);
        CWaveConverter::ResampleData (*wave, c.from, c.to);
        EXPECT_EQ (wave->ReplyDataPtr(), stream);
        EXPECT_EQ (wave->ReplyCompressedDataSizeInBits(), bits);
        EXPECT_EQ (wave->ReplySamplesCount(), 1000u);
        EXPECT_EQ (wave->sampleRate, c.from);
        EXPECT_EQ (decodeAll (*wave), before);
    }
}

TEST (WaveDataResample, SameRateAndEmptyWavesAreLeftAlone)
{
    auto wave = makeWave (300, 1, 44100, [] (size_t f, int) { return (float)f / 300.0f; });
    const unsigned char* stream = wave->ReplyDataPtr();
    CWaveConverter::ResampleData (*wave, 44100, 44100);
    EXPECT_EQ (wave->ReplyDataPtr(), stream) << "no filtering at the same rate";
    EXPECT_EQ (wave->ReplySamplesCount(), 300u);

    CWaveData empty;
    CWaveConverter::ResampleData (empty, 44100, 48000);
    EXPECT_EQ (empty.ReplySamplesCount(), 0u);
    EXPECT_EQ (empty.ReplyDataPtr(), nullptr);
    EXPECT_EQ (empty.sampleRate, 0u);
}

TEST (WaveDataResample, AStreamTooShortForItsClaimBecomesEmptyAtTheNewRate)
{
    // 8 bits claim 3584 samples: not one value fits, so nothing is converted.
    auto* stream = new unsigned char[2 + CWaveData::kStreamPadding]();
    stream[0] = 0x94;
    CWaveData wave (stream, 8, 1, 44100, 3584, 2);
    ASSERT_TRUE (CWaveConverter::ResampleData (wave, 44100, 48000));
    EXPECT_EQ (wave.sampleRate, 48000u);
    EXPECT_EQ (wave.ReplySamplesCount(), 0u);
    EXPECT_EQ (wave.ReplyCompressedDataSizeInBits(), 0u);
    ASSERT_NE (wave.ReplyDataPtr(), nullptr);
}

TEST (WaveDataResample, ACopyAtTheSameRateKeepsWhatADamagedStreamHolds)
{
    // A stream of 402 values that claims more values than its bits could hold even at one bit
    // each: a copy at its own rate keeps as many as the bits could hold (the 402, then the
    // zeros the end of a stream reads as), and never decodes the claim into room made for those.
    const auto source = makeWave (201, 2, 44100, [] (size_t f, int c) { return (float) f / 256.0f - 0.5f * (float) c; });
    const uint32_t bits = source->ReplyCompressedDataSizeInBits();
    const size_t bytes = bits / 8 + 1;
    auto* stream = new unsigned char[bytes + CWaveData::kStreamPadding]();
    std::memcpy (stream, source->ReplyDataPtr(), bytes);
    const CWaveData damaged (stream, bits, 2, 44100, 100000, bytes);
    ASSERT_LT (bits, 100000u);

    CWaveData copy;
    CWaveConverter::ConversionWorkspace workspace;
    ASSERT_TRUE (CWaveConverter::ConvertedCopy (damaged, copy, 44100, nullptr, workspace));
    const auto values = decodeAll (copy);
    ASSERT_GT (values.size(), 402u);
    EXPECT_LT (values.size(), (size_t) bits);
    const auto held = decodeAll (*source);
    EXPECT_TRUE (std::equal (held.begin(), held.end(), values.begin()));
    EXPECT_TRUE (std::all_of (values.begin() + 402, values.end(), [] (float v) { return v == 0.0f; }));
}
