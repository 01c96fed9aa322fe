// One rate in the pool: every pair of audio rates converts, with the exact length rule, from
// each wave's own rate, with one converter per pair for a whole load; what cannot be converted
// is refused with a reason instead of being stored empty or at the wrong rate.
#include "InstrumentData.h"
#include "WaveConverter.h"
#include "InstrumentFileTestRecords.h"
#include "RateConverter.h"
#include "TestAudioFiles.h"
#include "WaveData.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace KciTest;

namespace
{
constexpr double kTwoPi = 6.283185307179586;

/** A compressed wave of `frames` frames: a sine of `hz` on the left, half of it on the right. */
std::unique_ptr<CWaveData> sineWave (size_t frames, int channels, uint32_t rate, double hz)
{
    auto wave = std::make_unique<CWaveData>();
    wave->floatData = new float[frames * (size_t) channels + 1];
    for (size_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            wave->floatData[f * (size_t) channels + (size_t) c] =
                (float) ((c == 0 ? 0.5 : 0.25) * std::sin (kTwoPi * hz * (double) f / rate));
    wave->samplesCount = (uint32_t) (frames * (size_t) channels);
    wave->channelsCount = channels;
    wave->stereo = channels == 2;
    wave->sampleRate = rate;
    wave->framesCount = (uint32_t) frames;
    wave->compressFloatData();
    return wave;
}

/** Largest difference from the ideal sine at `rate` over the middle of the wave, away from the
    ends where the filter sees the silence around the sample. */
double middleError (const CWaveData& wave, uint32_t rate, double hz)
{
    std::vector<float> values (wave.ReplySamplesCount());
    wave.decodeToBuffer (values.data());
    const int channels = wave.IsStereo() ? 2 : 1;
    const size_t frames = values.size() / (size_t) channels;
    double largest = 0.0;
    for (size_t f = frames / 4; f < frames * 3 / 4; ++f)
        for (int c = 0; c < channels; ++c)
        {
            const double ideal = (c == 0 ? 0.5 : 0.25) * std::sin (kTwoPi * hz * (double) f / rate);
            largest = std::max (largest, std::fabs ((double) values[f * (size_t) channels + (size_t) c] - ideal));
        }
    return largest;
}
} // namespace

TEST (RateConversion, EveryPairOfAudioRatesConvertsToTheExactLength)
{
    const struct
    {
        uint32_t from, to;
        size_t frames;
        double hz;
        const char* why;
    } cases[] = {
        { 22254, 44100, 2000, 440, "reduced ratio above 1000" },
        { 11127, 44100, 1500, 300, "reduced ratio above 1000" },
        { 5512, 44100, 700, 200, "reduced ratio above 1000" },
        { 44056, 44100, 3001, 1000, "reduced ratio above 1000, nearly the same rate" },
        { 47952, 44100, 2500, 1000, "reduced ratio above 1000, down" },
        { 11025, 96000, 900, 500, "reduced ratio above 1000, up by 8.7" },
        { 44100, 44101, 1000, 1000, "one hertz apart" },
        { 2000, 44100, 500, 100, "up by more than 16" },
        { 1000, 96000, 300, 50, "up by 96: a factor of 16 and one more step" },
        { 768000, 1000, 400000, 50, "down by 768: three steps" },
        { 705555, 44100, 30000, 1000, "down by 16 with 980 phases" },
        { 44100, 48000, 1, 0, "one frame stays one frame" },
    };
    for (const auto& c : cases)
    {
        for (int channels : { 1, 2 })
        {
            SCOPED_TRACE (testing::Message() << c.from << " -> " << c.to << " (" << c.why << "), " << channels
                                             << " channels");
            auto wave = sineWave (c.frames, channels, c.from, c.hz);
            std::string reason;
            ASSERT_TRUE (CWaveConverter::ResampleData (*wave, c.from, c.to, nullptr, &reason)) << reason;
            const uint64_t expectedFrames = (uint64_t) c.frames * c.to / c.from;
            EXPECT_EQ (wave->ReplySamplesCount(), expectedFrames * (uint64_t) channels);
            EXPECT_EQ (wave->sampleRate, c.to);
            EXPECT_EQ (wave->ReplyFloatData(), nullptr);
            ASSERT_NE (wave->ReplyDataPtr(), nullptr);
            if (c.frames >= 300)
            {
                EXPECT_LT (middleError (*wave, c.to, c.hz), 2e-3) << "the tone keeps its pitch and level";
            }
        }
    }
}

TEST (RateConversion, ReusedConverterGivesWhatAFreshOneGives)
{
    // 22254 -> 44100 goes through the arbitrary-ratio converter, whose phase carries over
    // between waves unless it is reset.
    CRateConverter shared (22254, 44100, 2);
    for (size_t frames : { 1000u, 333u, 4097u })
    {
        SCOPED_TRACE (frames);
        auto reused = sineWave (frames, 2, 22254, 700);
        auto fresh = sineWave (frames, 2, 22254, 700);
        ASSERT_TRUE (CWaveConverter::ResampleData (*reused, 22254, 44100, &shared));
        ASSERT_TRUE (CWaveConverter::ResampleData (*fresh, 22254, 44100));
        ASSERT_EQ (reused->ReplyCompressedDataSizeInBits(), fresh->ReplyCompressedDataSizeInBits());
        EXPECT_EQ (0, std::memcmp (reused->ReplyDataPtr(), fresh->ReplyDataPtr(),
                                   reused->ReplyCompressedDataSizeInBytes()));
    }
}

TEST (RateConversion, ConversionsThatCannotBeStoredAreNamed)
{
    EXPECT_EQ (CWaveConverter::ConversionProblem (48000, 44100, 2, 2), "");
    EXPECT_EQ (CWaveConverter::ConversionProblem (48000, 44100, 1, 1),
               "the conversion from 48000 Hz to 44100 Hz leaves no frames");
    EXPECT_EQ (CWaveConverter::ConversionProblem (999, 44100, 1000, 1),
               "the sample rate of 999 Hz is outside 1000 Hz to 768000 Hz");
    // 20 minutes at 1000 Hz up to 768 kHz would not fit the stream's 32-bit sample count.
    EXPECT_EQ (CWaveConverter::ConversionProblem (1000, 768000, 1200000, 1),
               "the conversion from 1000 Hz to 768000 Hz makes the sample too long to store");
}

TEST (RateConversion, AFileWhoseFramesWouldVanishIsRefusedWithAReason)
{
    TestAudioFiles::TempFolder folder;
    const auto one = folder.file ("one frame.wav");
    ASSERT_TRUE (TestAudioFiles::write (one, "wav", 48000, 1, 16, 1, TestAudioFiles::sine (440, 48000)));
    const auto odd = folder.file ("odd rate.wav");
    ASSERT_TRUE (TestAudioFiles::write (odd, "wav", 22254, 2, 16, 2000, TestAudioFiles::sine (440, 22254)));

    CInstrument instrument (44100);
    unsigned long index = 7;
    EXPECT_FALSE (instrument.loadWaveToPool (pathOf (one).c_str(), index));
    EXPECT_EQ (instrument.lastError, "the conversion from 48000 Hz to 44100 Hz leaves no frames");
    EXPECT_EQ (index, 7u);
    EXPECT_EQ (instrument.wavePool.wavesCount, 0u);

    ASSERT_TRUE (instrument.loadWaveToPool (pathOf (odd).c_str(), index));
    EXPECT_TRUE (instrument.lastError.empty());
    const auto& wave = *instrument.wavePool.ReplyWaveData (index);
    EXPECT_EQ (wave.sampleRate, 44100u);
    EXPECT_EQ (wave.ReplySamplesCount(), 2u * (2000u * 44100u / 22254u));
}

TEST (RateConversion, DeviceRateChangeConvertsEachWaveFromItsOwnRate)
{
    CInstrument instrument (44100);
    instrument.wavePool.AddWaveData (sineWave (4410, 1, 44100, 440).release());
    // A wave left at another rate must be converted from that rate, not from the pool's.
    instrument.wavePool.AddWaveData (sineWave (4800, 2, 48000, 440).release());
    instrument.wavePool.AddWaveData (sineWave (2000, 1, 44100, 440).release());

    const auto setupsBefore = CRateConverter::ReplySetupCount();
    instrument.SetSampleRate (96000);
    // One converter per pair and channel count: 44100 mono, 48000 stereo.
    EXPECT_EQ (CRateConverter::ReplySetupCount() - setupsBefore, 2u);
    EXPECT_EQ (instrument.wavePool.sampleRate, 96000u);
    EXPECT_EQ (instrument.sampleRate, 96000u);
    const uint32_t expected[] = { 4410u * 96000u / 44100u, 2u * (4800u * 96000u / 48000u), 2000u * 96000u / 44100u };
    for (uint32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        const auto& wave = *instrument.wavePool.ReplyWaveData (i);
        EXPECT_EQ (wave.sampleRate, 96000u);
        EXPECT_EQ (wave.ReplySamplesCount(), expected[i]);
        EXPECT_LT (middleError (wave, 96000, 440), 2e-3);
    }

    // A rate that is no audio rate changes nothing and says so.
    instrument.SetSampleRate (0);
    EXPECT_EQ (instrument.sampleRate, 96000u);
    EXPECT_EQ (instrument.wavePool.ReplyWaveData (0)->sampleRate, 96000u);
    EXPECT_FALSE (instrument.lastError.empty());
}

TEST (RateConversion, ALoadBuildsOneConverterPerRatePair)
{
    // Twenty mono waves stored at 22254 Hz: the loader at 44100 converts every one of them.
    CInstrument original (22254);
    for (unsigned long i = 0; i < 20; ++i)
    {
        original.wavePool.AddWaveData (makeWave (makeStream (500 + (uint32_t) i, 12, (uint32_t) i + 1), 1, 22254, "w"));
        original.loadWave (i, 0, 0, i, 0);
    }
    TestAudioFiles::TempFolder folder;
    const auto path = pathOf (folder.file ("odd rate.kci"));
    ASSERT_TRUE (original.ConvertInstrument (path.c_str()));

    CInstrument loaded (44100);
    const auto setupsBefore = CRateConverter::ReplySetupCount();
    ASSERT_TRUE (loaded.LoadCompressedInstrument (path.c_str())) << loaded.lastError;
    EXPECT_EQ (CRateConverter::ReplySetupCount() - setupsBefore, 1u);
    ASSERT_EQ (loaded.wavePool.wavesCount, 20u);
    EXPECT_EQ (loaded.wavePool.sampleRate, 44100u);
    for (uint32_t i = 0; i < 20; ++i)
    {
        const auto& wave = *loaded.wavePool.ReplyWaveData (i);
        EXPECT_EQ (wave.sampleRate, 44100u);
        EXPECT_EQ (wave.ReplySamplesCount(), (500u + i) * 44100u / 22254u);
    }
}

TEST (RateConversion, ALoadAtARateThatCannotBeConvertedFailsWithAReason)
{
    // The writer refuses to store samples at a rate no audio has, so the file is written at
    // 1000 Hz and its rate record changed to 500 Hz afterwards.
    CInstrument original (1000);
    original.wavePool.AddWaveData (makeWave (makeStream (100, 8), 1, 1000, "low"));
    original.loadWave (0, 0, 0, 0, 0);
    TestAudioFiles::TempFolder folder;
    const auto file = folder.file ("500 Hz.kci");
    const auto path = pathOf (file);
    ASSERT_TRUE (original.ConvertInstrument (path.c_str())) << original.lastError;
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const uint8_t rateRecord[] = { 20, 0, 0, 0, 4, 0, 0, 0, 0xe8, 0x03, 0, 0 };
    auto* data = static_cast<uint8_t*> (bytes.getData());
    auto* found = std::search (data, data + bytes.getSize(), std::begin (rateRecord), std::end (rateRecord));
    ASSERT_NE (found, data + bytes.getSize());
    found[8] = 0xf4; // 500 = 0x01f4
    found[9] = 0x01;
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    CInstrument loaded (44100);
    EXPECT_FALSE (loaded.LoadCompressedInstrument (path.c_str()));
    EXPECT_NE (loaded.lastError.find ("500 Hz"), std::string::npos) << loaded.lastError;
    EXPECT_EQ (loaded.wavePool.wavesCount, 0u);
    EXPECT_EQ (loaded.wavePool.sampleRate, 44100u);
}

TEST (RateConversion, EmptyWavesChangeOnlyTheirRateAndBuildNoFilter)
{
    // Many empty waves at an odd rate: no frames to convert, so no table is built for them
    // (a table for 705555 -> 44100 is 980 phases of 2048 taps).
    CInstrument original (705555);
    for (unsigned long i = 0; i < 200; ++i)
        original.wavePool.AddWaveData (makeWave (makeStream (0, 1, (uint32_t) i + 1), 1, 705555, ""));
    original.loadWave (0, 0, 0, 0, 0);
    original.loadWave (199, 0, 0, 1, 0);
    TestAudioFiles::TempFolder folder;
    const auto path = pathOf (folder.file ("empty waves.kci"));
    ASSERT_TRUE (original.ConvertInstrument (path.c_str()));

    CInstrument loaded (44100);
    const auto setupsBefore = CRateConverter::ReplySetupCount();
    ASSERT_TRUE (loaded.LoadCompressedInstrument (path.c_str())) << loaded.lastError;
    EXPECT_EQ (CRateConverter::ReplySetupCount(), setupsBefore);
    ASSERT_EQ (loaded.wavePool.wavesCount, 2u);
    for (uint32_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ (loaded.wavePool.ReplyWaveData (i)->sampleRate, 44100u);
        EXPECT_EQ (loaded.wavePool.ReplyWaveData (i)->ReplySamplesCount(), 0u);
    }
}
