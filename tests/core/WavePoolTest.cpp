// The instrument's sample pool: indexes, lookup by path, the shared empty wave, names.
#include "TestAudioFiles.h"
#include "WaveDataPool.h"

#include <gtest/gtest.h>

namespace
{
std::string pathOf (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

unsigned char* emptyStream()
{
    return new unsigned char[1 + CWaveData::kStreamPadding]();
}
} // namespace

TEST (WavePool, FindsAWaveAgainByItsExactPath)
{
    TestAudioFiles::TempFolder folder;
    const auto sub = folder.file ("sub");
    ASSERT_TRUE (sub.createDirectory());
    const auto first = folder.file ("Kick.wav");
    const auto second = folder.file ("snare.wav");
    ASSERT_TRUE (TestAudioFiles::write (first, "wav", 44100, 1, 16, 500, TestAudioFiles::sine (100, 44100)));
    ASSERT_TRUE (TestAudioFiles::write (second, "wav", 44100, 2, 24, 300, TestAudioFiles::sine (200, 44100)));

    CWaveDataPool pool;
    EXPECT_EQ (pool.wavesCount, 0u);
    EXPECT_EQ (pool.sampleRate, 0u);
    EXPECT_EQ (pool.AddWaveData (new CWaveData (pathOf (first).c_str())), 0u);
    EXPECT_EQ (pool.AddWaveData (new CWaveData (pathOf (second).c_str())), 1u);
    EXPECT_EQ (pool.wavesCount, 2u);

    unsigned long index = 99;
    EXPECT_TRUE (pool.CheckWavePathAlreadyLoaded (pathOf (second).c_str(), index));
    EXPECT_EQ (index, 1u);
    EXPECT_TRUE (pool.CheckWavePathAlreadyLoaded (pathOf (first).c_str(), index));
    EXPECT_EQ (index, 0u);

    // The same file spelled differently is another wave: the comparison is byte for byte.
    const std::string spelledOtherwise[] = {
        pathOf (sub) + "/../Kick.wav",
        pathOf (folder.file ("kick.wav")),
        "Kick.wav",
        "",
    };
    for (const auto& path : spelledOtherwise)
    {
        SCOPED_TRACE (path);
        index = 99;
        EXPECT_FALSE (pool.CheckWavePathAlreadyLoaded (path.c_str(), index));
        EXPECT_EQ (index, 99u) << "a miss leaves the index alone";
    }

    // A wave adopted from a stream has no path: only an empty query finds it.
    EXPECT_EQ (pool.AddWaveData (new CWaveData (emptyStream(), 0, 1, 44100, 0, 1)), 2u);
    EXPECT_TRUE (pool.CheckWavePathAlreadyLoaded ("", index));
    EXPECT_EQ (index, 2u);

    // Every wave in the pool holds only its stream (the encoder's working words are its own).
    for (unsigned long i = 0; i < 2; ++i)
    {
        const CWaveData* wave = pool.ReplyWaveData (i);
        EXPECT_NE (wave->ReplyDataPtr(), nullptr);
        EXPECT_EQ (wave->ReplyFloatData(), nullptr);
    }
}

TEST (WavePool, OutOfRangeGivesTheSharedEmptyWave)
{
    CWaveDataPool pool;
    pool.sampleRate = 48000;
    pool.AddWaveData (new CWaveData (emptyStream(), 0, 2, 48000, 0, 1));
    pool.SetDisplayName (0, "pad");

    CWaveData* dummy = pool.ReplyWaveData (1);
    ASSERT_NE (dummy, nullptr);
    EXPECT_NE (dummy, pool.ReplyWaveData (0));
    EXPECT_EQ (dummy->ReplySamplesCount(), 0u);
    EXPECT_EQ (dummy->ReplyDataPtr(), nullptr);
    EXPECT_EQ (dummy->sampleRate, 0u);
    EXPECT_EQ (pool.ReplyWaveData (2), dummy);
    EXPECT_EQ (pool.ReplyWaveData (4294967295ul), dummy);

    // Another pool shares it too.
    CWaveDataPool other;
    EXPECT_EQ (other.ReplyWaveData (0), dummy);

    EXPECT_EQ (pool.GetDisplayName (0), "pad");
    EXPECT_EQ (pool.GetDisplayName (1), "");
    pool.SetDisplayName (1, "ignored");
    EXPECT_EQ (dummy->displayName, "");

    pool.ResetData();
    EXPECT_EQ (pool.wavesCount, 0u);
    EXPECT_TRUE (pool.items.empty());
    EXPECT_EQ (pool.sampleRate, 48000u);
    EXPECT_EQ (pool.ReplyWaveData (0), dummy);
    EXPECT_EQ (pool.GetDisplayName (0), "");

    // A cursor over the empty wave gives zeros and ends at once.
    uint32_t bitPosition, blockCounter, samplesDelivered, magnitudeMask, signMask, alignShift;
    uint8_t sampleWidth;
    dummy->InitCounters (bitPosition, blockCounter, sampleWidth, samplesDelivered, magnitudeMask, signMask, alignShift);
    float out[4] = {1, 1, 1, 1};
    EXPECT_TRUE (dummy->FillBufferWithSampleData (4, out, bitPosition, blockCounter, sampleWidth, samplesDelivered,
                                                  magnitudeMask, signMask, alignShift));
    EXPECT_EQ (out[3], 0.0f);
}
