// Opening by mapping: waves read from a file refer to their bytes in a read-only mapping, decode
// exactly as owned copies do (down to a stream that ends at the last byte there is), survive a
// save over their own file, and a file cut short behind the program's back refuses to be read
// instead of stopping the program.
#include "InstrumentFileBytes.h"
#include "InstrumentFileTestRecords.h"
#include "TestAudioFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

using namespace KciTest;

namespace
{
std::vector<float> decoded (const CWaveData& wave)
{
    std::vector<float> values (wave.ReplySamplesCount());
    wave.decodeToBuffer (values.data());
    return values;
}

/** The values through the audition's cursor, `piece` values at a time. */
std::vector<float> played (const CWaveData& wave, long piece)
{
    std::vector<float> values;
    std::vector<float> buffer ((size_t) piece);
    uint32_t bitPosition, blockCounter, delivered, magnitudeMask, signMask, alignShift;
    uint8_t width;
    wave.InitCounters (bitPosition, blockCounter, width, delivered, magnitudeMask, signMask, alignShift);
    for (size_t left = wave.ReplySamplesCount(); left > 0;)
    {
        wave.FillBufferWithSampleData (piece, buffer.data(), bitPosition, blockCounter, width, delivered, magnitudeMask,
                                       signMask, alignShift);
        const size_t n = std::min<size_t> (left, (size_t) piece);
        values.insert (values.end(), buffer.begin(), buffer.begin() + (std::ptrdiff_t) n);
        left -= n;
    }
    return values;
}

/** An instrument of three waves, each in its own slot, at 44100 Hz. */
void fillModel (CInstrument& model)
{
    const struct
    {
        uint32_t samples;
        unsigned width;
        unsigned char channels;
        const char* name;
    } waves[] = { { 5000, 13, 1, "kick" }, { 4020, 25, 2, "snare" }, { 777, 3, 1, "" } };
    for (unsigned long i = 0; i < 3; ++i)
    {
        model.wavePool.AddWaveData (
            makeWave (makeStream (waves[i].samples, waves[i].width, (uint32_t) i + 7), waves[i].channels, 44100, waves[i].name));
        model.loadWave (i, 0, 0, i, 0);
    }
    model.wavePool.sampleRate = 44100;
}

bool insideFile (const CWaveData& wave)
{
    const auto* bytes = wave.ReplyFileBytes();
    return bytes != nullptr && wave.ReplyDataPtr() >= bytes->data()
           && wave.ReplyDataPtr() + wave.ReplyCompressedDataSizeInBytes() <= bytes->data() + bytes->size();
}
} // namespace

TEST (InstrumentFileMapping, WavesReferToTheirBytesInTheFileAndDecodeAsCopiesDo)
{
    CInstrument original (44100);
    fillModel (original);
    TestAudioFiles::TempFolder folder;
    const auto path = pathOf (folder.file ("mapped.kci"));
    ASSERT_TRUE (original.ConvertInstrument (path.c_str()));
    const auto fileBytes = readFile (folder.file ("mapped.kci"));

    CInstrument fromFile (44100), fromMemory (44100);
    ASSERT_TRUE (fromFile.LoadCompressedInstrument (path.c_str())) << fromFile.lastError;
    ASSERT_TRUE (fromMemory.LoadCompressedInstrumentFromMemory (fileBytes.data(), fileBytes.size()));
    ASSERT_EQ (fromFile.wavePool.wavesCount, 3u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        const auto& source = *original.wavePool.ReplyWaveData (i);
        for (const CInstrument* loaded : { &fromFile, &fromMemory })
        {
            const auto& wave = *loaded->wavePool.ReplyWaveData (i);
            ASSERT_TRUE (insideFile (wave)) << "no copy of the stream";
            EXPECT_EQ (wave.ReplyFileBytes()->isMapped(), loaded == &fromFile);
            EXPECT_TRUE (wave.IsReadable());
            EXPECT_EQ (wave.displayName, source.displayName);
            EXPECT_EQ (decoded (wave), decoded (source));
            EXPECT_EQ (played (wave, 100), decoded (source));
        }
    }

    // The same file at another rate: converted waves own their new streams.
    CInstrument converted (48000);
    ASSERT_TRUE (converted.LoadCompressedInstrument (path.c_str()));
    EXPECT_EQ (converted.wavePool.ReplyWaveData (0)->ReplyFileBytes(), nullptr);

    // Brought into memory, a wave owns an exact copy.
    auto& first = *fromFile.wavePool.ReplyWaveData (1);
    ASSERT_TRUE (first.BringIntoMemory());
    EXPECT_EQ (first.ReplyFileBytes(), nullptr);
    EXPECT_EQ (decoded (first), decoded (*original.wavePool.ReplyWaveData (1)));
}

TEST (InstrumentFileMapping, AStreamEndingAtTheLastByteDecodesWithoutReadingFurther)
{
    // The stream's bytes and nothing after them, its bits after the end all ones: the decoders
    // must neither read past the block (the address sanitizer watches) nor use those bits.
    for (uint32_t samples : { 1u, 2u, 7u, 200u, 201u, 202u, 403u, 1000u })
        for (unsigned width : { 1u, 2u, 9u, 24u, 25u })
        {
            SCOPED_TRACE (testing::Message() << samples << " values of " << width << " bits");
            auto stream = makeStream (samples, width, samples + width);
            std::unique_ptr<CWaveData> owned (makeWave (stream, 1, 44100, ""));
            stream.bytes.back() |= (uint8_t) (0xffu >> (stream.bits % 8));
            const auto block = CInstrumentFileBytes::copy (stream.bytes.data(), stream.bytes.size());
            const CWaveData shared (block, 0, stream.bits, 1, 44100, samples, stream.bytes.size());
            ASSERT_TRUE (insideFile (shared));
            EXPECT_EQ (decoded (shared), decoded (*owned));
            EXPECT_EQ (played (shared, 100), decoded (*owned));
            EXPECT_EQ (played (shared, 1), decoded (*owned));
        }
}

TEST (InstrumentFileMapping, SavingOverTheOpenFileKeepsEveryWave)
{
    CInstrument original (44100);
    fillModel (original);
    TestAudioFiles::TempFolder folder;
    const auto path = pathOf (folder.file ("open.kci"));
    ASSERT_TRUE (original.ConvertInstrument (path.c_str()));

    CInstrument model (44100);
    ASSERT_TRUE (model.LoadCompressedInstrument (path.c_str()));
    model.articulations[0].name = "renamed";
    ASSERT_TRUE (model.ConvertInstrument (path.c_str())) << model.lastError;
    // Saved twice, so the second save reads from a file that was itself replaced.
    ASSERT_TRUE (model.ConvertInstrument (path.c_str())) << model.lastError;

    CInstrument reopened (44100);
    ASSERT_TRUE (reopened.LoadCompressedInstrument (path.c_str())) << reopened.lastError;
    EXPECT_EQ (reopened.articulations[0].name, "renamed");
    for (uint32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        const auto expected = decoded (*original.wavePool.ReplyWaveData (i));
        EXPECT_TRUE (model.wavePool.ReplyWaveData (i)->IsReadable());
        EXPECT_EQ (decoded (*model.wavePool.ReplyWaveData (i)), expected);
        EXPECT_EQ (decoded (*reopened.wavePool.ReplyWaveData (i)), expected);
    }
}

#if ! defined(_WIN32)
TEST (InstrumentFileMapping, AFileCutShortBehindTheProgramIsRefusedNotRead)
{
    CInstrument original (44100);
    fillModel (original);
    TestAudioFiles::TempFolder folder;
    const auto path = pathOf (folder.file ("cut.kci"));
    ASSERT_TRUE (original.ConvertInstrument (path.c_str()));

    CInstrument model (44100);
    ASSERT_TRUE (model.LoadCompressedInstrument (path.c_str()));
    // Another program shortens the file in place (Windows refuses this for a mapped file).
    std::filesystem::resize_file (path, 100);

    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_FALSE (model.wavePool.ReplyWaveData (i)->IsReadable());
    EXPECT_FALSE (model.wavePool.ReplyWaveData (0)->BringIntoMemory());

    const auto elsewhere = pathOf (folder.file ("elsewhere.kci"));
    EXPECT_FALSE (model.ConvertInstrument (elsewhere.c_str()));
    EXPECT_NE (model.lastError.find ("cut short by another program"), std::string::npos) << model.lastError;
    EXPECT_FALSE (folder.file ("elsewhere.kci").exists());

    model.SetSampleRate (48000);
    EXPECT_NE (model.lastError.find ("cut short by another program (and 2 more samples)"), std::string::npos)
        << model.lastError;
    EXPECT_EQ (model.wavePool.sampleRate, 44100u);
    EXPECT_EQ (model.wavePool.ReplyWaveData (0)->sampleRate, 44100u);
}
#endif
