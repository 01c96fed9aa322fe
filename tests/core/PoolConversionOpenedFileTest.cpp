// A rate change of a pool whose long samples stay in their opened file: each such sample's
// stream is read into one buffer that a converting thread reuses from sample to sample, long
// and short, mono and stereo; the new streams are those of the same pool held in memory.
#include "InstrumentFileTestRecords.h"
#include "PoolConversion.h"
#include "TestAudioFiles.h"

#include <gtest/gtest.h>

#include <vector>

using namespace KciTest;

namespace
{
/** Samples longer and shorter than a head, in an order that makes a reused buffer shrink and
    grow: long stereo, short mono, longer mono, short stereo, long stereo again. */
void fillModel (CInstrument& model)
{
    const struct
    {
        uint32_t samples;
        unsigned width;
        unsigned char channels;
    } waves[] = { { 2 * 40001, 25, 2 }, { 901, 9, 1 }, { 60000, 17, 1 }, { 2 * 350, 25, 2 }, { 2 * 20000, 4, 2 } };
    for (unsigned long i = 0; i < std::size (waves); ++i)
    {
        model.wavePool.AddWaveData (makeWave (makeStream (waves[i].samples, waves[i].width, (uint32_t) i + 3),
                                              waves[i].channels, 44100, "wave " + std::to_string (i)));
        model.loadWave (i, 0, 0, i, 0);
    }
    model.wavePool.sampleRate = 44100;
}

std::vector<std::vector<unsigned char>> streams (const CWaveDataPool& pool)
{
    std::vector<std::vector<unsigned char>> all;
    for (uint32_t i = 0; i < pool.wavesCount; ++i)
    {
        const auto& wave = *pool.ReplyWaveData (i);
        EXPECT_FALSE (wave.IsInFile()) << "a converted sample owns its stream";
        const size_t bytes = wave.ReplyCompressedDataSizeInBits() / 8 + 1;
        all.emplace_back (wave.ReplyDataPtr(), wave.ReplyDataPtr() + bytes);
    }
    return all;
}
} // namespace

TEST (PoolConversionOpenedFile, GivesTheStreamsOfTheSamePoolInMemory)
{
    CInstrument original (44100);
    fillModel (original);
    TestAudioFiles::TempFolder folder;
    const std::string path = pathOf (folder.file ("open.kci"));
    ASSERT_TRUE (original.ConvertInstrument (path.c_str())) << original.lastError;
    const auto fileBytes = readFile (folder.file ("open.kci"));

    for (unsigned threads : { 1u, 2u })
        for (uint32_t rate : { 48000u, 22050u })
        {
            SCOPED_TRACE (testing::Message() << threads << " threads to " << rate << " Hz");
            CInstrument opened (44100), inMemory (44100);
            ASSERT_TRUE (opened.LoadCompressedInstrument (path.c_str())) << opened.lastError;
            ASSERT_TRUE (inMemory.LoadCompressedInstrumentFromMemory (fileBytes.data(), fileBytes.size()));
            ASSERT_TRUE (opened.wavePool.ReplyWaveData (0)->IsInFile());
            ASSERT_FALSE (opened.wavePool.ReplyWaveData (1)->IsInFile());
            ASSERT_FALSE (inMemory.wavePool.ReplyWaveData (0)->IsInFile());

            for (auto* instrument : { &opened, &inMemory })
            {
                CPoolConversion::Progress progress;
                const std::atomic<bool> cancel { false };
                auto conversion = instrument->PrepareSampleRate (rate, threads, progress, cancel);
                ASSERT_TRUE (conversion.ready()) << conversion.error;
                ASSERT_TRUE (instrument->CommitSampleRate (conversion)) << instrument->lastError;
            }
            const auto expected = streams (inMemory.wavePool);
            const auto actual = streams (opened.wavePool);
            ASSERT_EQ (actual.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i)
            {
                SCOPED_TRACE (i);
                EXPECT_EQ (opened.wavePool.ReplyWaveData ((uint32_t) i)->ReplySamplesCount(),
                           inMemory.wavePool.ReplyWaveData ((uint32_t) i)->ReplySamplesCount());
                EXPECT_TRUE (actual[i] == expected[i]);
            }
        }
}
