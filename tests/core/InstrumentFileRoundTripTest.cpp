// The writer's output for instruments of every shape loads back with every field intact:
// names, layer velocities, volumes and release times, every slot's sample (the same stream
// bit for bit where the rate stays, the exact converted length where it changes).
#include "InstrumentFileSeeds.h"
#include "RateConverter.h"
#include "TestAudioFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

using namespace KciTest;

namespace
{
/** The same sample: the same stream bit for bit where the rate stays, the exact converted
    length where it changes. */
void expectSameWave (const CWaveData& got, const CWaveData& want, uint32_t loaderRate)
{
    EXPECT_EQ (got.displayName, want.displayName);
    EXPECT_EQ (got.IsStereo(), want.IsStereo());
    EXPECT_EQ (got.sampleRate, loaderRate);
    const uint32_t channels = want.IsStereo() ? 2u : 1u;
    if (want.sampleRate != loaderRate)
    {
        const uint64_t frames = CRateConverter::outputFrames (want.ReplySamplesCount() / channels, want.sampleRate, loaderRate);
        EXPECT_EQ (got.ReplySamplesCount(), frames * channels);
        return;
    }
    ASSERT_EQ (got.ReplySamplesCount(), want.ReplySamplesCount());
    ASSERT_EQ (got.ReplyCompressedDataSizeInBits(), want.ReplyCompressedDataSizeInBits());
    const size_t bytes = want.ReplyCompressedDataSizeInBits() / 8;
    if (bytes == 0)
        return;
    ASSERT_NE (got.ReplyDataPtr(), nullptr);
    EXPECT_EQ (std::memcmp (got.ReplyDataPtr(), want.ReplyDataPtr(), bytes), 0);
}

/** Every field of every articulation, layer and slot; a slot's sample is compared by content,
    as the writer keeps only the samples that slots use and numbers them anew. */
void expectSameInstrument (CInstrument& loaded, CInstrument& written, uint32_t loaderRate)
{
    std::set<uint32_t> used;
    ASSERT_EQ (loaded.articulations.size(), written.articulations.size());
    for (size_t a = 0; a < loaded.articulations.size(); ++a)
    {
        SCOPED_TRACE ("articulation " + std::to_string (a));
        const auto& got = loaded.articulations[a];
        const auto& want = written.articulations[a];
        EXPECT_EQ (got.name, want.name);
        EXPECT_EQ (got.ReplyMinReleaseTime(), want.ReplyMinReleaseTime());
        EXPECT_EQ (got.ReplyMaxReleaseTime(), want.ReplyMaxReleaseTime());
        ASSERT_EQ (got.layers.size(), want.layers.size());
        for (size_t l = 0; l < got.layers.size(); ++l)
        {
            SCOPED_TRACE ("layer " + std::to_string (l));
            const auto& gl = got.layers[l];
            const auto& wl = want.layers[l];
            EXPECT_EQ (gl.minVelocity, wl.minVelocity);
            EXPECT_EQ (gl.minVolume, wl.minVolume);
            EXPECT_EQ (gl.maxVolume, wl.maxVolume);
            EXPECT_EQ (gl.minReleaseTime, wl.minReleaseTime);
            EXPECT_EQ (gl.maxReleaseTime, wl.maxReleaseTime);
            ASSERT_EQ (gl.multyWaves.size(), wl.multyWaves.size());
            for (size_t s = 0; s < gl.multyWaves.size(); ++s)
            {
                SCOPED_TRACE ("slot " + std::to_string (s));
                const uint32_t wantIndex = wl.multyWaves[s].waveIdx, gotIndex = gl.multyWaves[s].waveIdx;
                if (wantIndex == kEmptyWaveIdx)
                {
                    EXPECT_EQ (gotIndex, kEmptyWaveIdx);
                    continue;
                }
                used.insert (wantIndex);
                ASSERT_LT (gotIndex, loaded.wavePool.wavesCount);
                expectSameWave (*loaded.wavePool.ReplyWaveData (gotIndex), *written.wavePool.ReplyWaveData (wantIndex), loaderRate);
            }
        }
    }
    EXPECT_EQ (loaded.wavePool.wavesCount, used.size());
}
} // namespace

TEST (InstrumentFileRoundTrip, EveryFieldOfTheWritersOutputLoadsBack)
{
    TestAudioFiles::TempFolder folder;
    for (const auto& seed : KciSeeds::allSeeds())
    {
        SCOPED_TRACE (seed.name);
        CInstrument instrument (seed.rate);
        seed.fill (instrument);
        const auto file = folder.file (juce::String (seed.name) + ".kci");
        ASSERT_TRUE (instrument.ConvertInstrument (pathOf (file).c_str()));
        EXPECT_LT (file.getSize(), 4096); // small enough for the fuzzer's default input size

        // At the instrument's own rate, and at the fuzzer's 44100 (a converting load).
        for (const uint32_t loaderRate : { seed.rate, 44100u })
        {
            SCOPED_TRACE ("loaded at " + std::to_string (loaderRate));
            CInstrument loaded (loaderRate);
            ASSERT_TRUE (loaded.LoadCompressedInstrument (pathOf (file).c_str()));
            expectSameInstrument (loaded, instrument, loaderRate);
        }
    }
}
