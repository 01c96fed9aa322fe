// Samples of an opened instrument file: long ones keep their heads in memory and read the rest
// from the file, with ordinary reads, when asked; they decode exactly as owned copies do;
// whatever another program does to the file (cuts it, rewrites it in place, renames another
// file over it, deletes it) the program neither stops nor trusts changed bytes, and a save
// writes every sample as it was opened or leaves it out by name.
#include "InstrumentFileTestRecords.h"
#include "OpenFileChanges.h"
#include "SampleFile.h"
#include "SampleStreamer.h"
#include "TestAudioFiles.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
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

/** The values through the audition's cursor, `piece` values at a time. After the first piece
    the streamer is given the time to read the rest, as a voice's head gives it. */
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
        if (values.empty())
            CSampleStreamer::instance().waitUntilIdle();
        const size_t n = std::min<size_t> (left, (size_t) piece);
        values.insert (values.end(), buffer.begin(), buffer.begin() + (std::ptrdiff_t) n);
        left -= n;
    }
    return values;
}

/** Three samples: two longer than a head (one of them stereo) and a short one. */
void fillModel (CInstrument& model)
{
    const struct
    {
        uint32_t samples;
        unsigned width;
        unsigned char channels;
        const char* name;
    } waves[] = { { 90000, 13, 1, "kick" }, { 2 * 70001, 25, 2, "snare" }, { 777, 3, 1, "" } };
    for (unsigned long i = 0; i < 3; ++i)
    {
        model.wavePool.AddWaveData (
            makeWave (makeStream (waves[i].samples, waves[i].width, (uint32_t) i + 7), waves[i].channels, 44100, waves[i].name));
        model.loadWave (i, 0, 0, i, 0);
    }
    model.wavePool.sampleRate = 44100;
}

struct OpenedFile
{
    CInstrument original { 44100 };
    TestAudioFiles::TempFolder folder;
    std::string path;
    CInstrument model { 44100 };

    OpenedFile()
    {
        fillModel (original);
        path = pathOf (folder.file ("open.kci"));
        EXPECT_TRUE (original.ConvertInstrument (path.c_str())) << original.lastError;
        EXPECT_TRUE (model.LoadCompressedInstrument (path.c_str())) << model.lastError;
    }
};

using OpenFileChanges::Change;
using OpenFileChanges::changeBehindTheProgram;
} // namespace

TEST (SampleStreaming, LongSamplesKeepTheirHeadsAndDecodeAsCopiesDo)
{
    OpenedFile opened;
    const auto fileBytes = readFile (opened.folder.file ("open.kci"));
    CInstrument fromMemory (44100);
    ASSERT_TRUE (fromMemory.LoadCompressedInstrumentFromMemory (fileBytes.data(), fileBytes.size()));
    ASSERT_EQ (opened.model.wavePool.wavesCount, 3u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        const auto& source = *opened.original.wavePool.ReplyWaveData (i);
        const auto& wave = *opened.model.wavePool.ReplyWaveData (i);
        // Only what is longer than a head leaves its rest in the file.
        EXPECT_EQ (wave.IsInFile(), source.ReplySamplesCount() > CWaveData::kHeadFrames * (uint32_t) source.channelsCount);
        EXPECT_FALSE (fromMemory.wavePool.ReplyWaveData (i)->IsInFile());
        EXPECT_TRUE (wave.IsReadable());
        EXPECT_EQ (wave.displayName, source.displayName);
        EXPECT_EQ (decoded (wave), decoded (source));
        EXPECT_EQ (played (wave, 200), decoded (source));
        EXPECT_EQ (decoded (*fromMemory.wavePool.ReplyWaveData (i)), decoded (source));
    }

    // The same file at another rate: converted samples own their new streams.
    CInstrument converted (48000);
    ASSERT_TRUE (converted.LoadCompressedInstrument (opened.path.c_str())) << converted.lastError;
    EXPECT_FALSE (converted.wavePool.ReplyWaveData (0)->IsInFile());

    // Brought into memory, a sample owns an exact copy and lets the file go.
    auto& first = *opened.model.wavePool.ReplyWaveData (1);
    ASSERT_TRUE (first.BringIntoMemory());
    EXPECT_FALSE (first.IsInFile());
    EXPECT_EQ (decoded (first), decoded (*opened.original.wavePool.ReplyWaveData (1)));
}

TEST (SampleStreaming, AVoiceAtTheEndOfAHeadWaitsForTheRestInsteadOfReadingTheDisk)
{
    OpenedFile opened;
    const auto& wave = *opened.model.wavePool.ReplyWaveData (0);
    ASSERT_TRUE (wave.IsInFile());
    const auto expected = decoded (*opened.original.wavePool.ReplyWaveData (0));
    // The file is cut before the rest was read: the head plays, then the cursor waits (silence)
    // where the head ends, and the end is never reported as reached.
    std::filesystem::resize_file (opened.path, 0);
    std::vector<float> out (expected.size() + 1000, 1.0f);
    uint32_t bitPosition, blockCounter, delivered, magnitudeMask, signMask, alignShift;
    uint8_t width;
    wave.InitCounters (bitPosition, blockCounter, width, delivered, magnitudeMask, signMask, alignShift);
    const uint64_t underrunsBefore = CSampleStreamer::instance().ReplyUnderruns();
    bool ended = false;
    for (size_t at = 0; at < out.size(); at += 200)
        ended = ended
                || wave.FillBufferWithSampleData (200, out.data() + at, bitPosition, blockCounter, width, delivered,
                                                  magnitudeMask, signMask, alignShift);
    CSampleStreamer::instance().waitUntilIdle();
    EXPECT_FALSE (ended);
    EXPECT_GT (CSampleStreamer::instance().ReplyUnderruns(), underrunsBefore);
    const size_t head = CWaveData::kHeadFrames;
    ASSERT_LT (head, expected.size());
    EXPECT_TRUE (std::equal (expected.begin(), expected.begin() + (std::ptrdiff_t) head, out.begin()));
    EXPECT_TRUE (std::all_of (out.begin() + (std::ptrdiff_t) (expected.size()), out.end(), [] (float v) { return v == 0.0f; }));
    EXPECT_FALSE (wave.IsReadable());
}

TEST (SampleStreaming, WhatAnotherProgramDoesToTheOpenFileNeverChangesWhatIsSaved)
{
    const struct
    {
        Change change;
        bool samplesStayReadable; // through the program's own handle on the file it opened
    } cases[] = {
        { Change::cutShort, false },       { Change::cutToZero, false }, { Change::rewrittenInPlace, false },
        { Change::renamedOver, true },     { Change::deleted, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (OpenFileChanges::nameOf (c.change));
        OpenedFile opened;
        opened.model.articulations[0].name = "edited";
        ASSERT_TRUE (changeBehindTheProgram (c.change, opened.path));

        std::vector<uint32_t> expectedLost;
        if (! c.samplesStayReadable)
            expectedLost = { 0, 1 }; // the short sample is in memory whole
        EXPECT_EQ (opened.model.UnreadableSamples(), expectedLost);

        const auto saved = pathOf (opened.folder.file ("saved.kci"));
        ASSERT_TRUE (opened.model.ConvertInstrument (saved.c_str())) << opened.model.lastError;
        std::vector<std::string> expectedNames;
        for (auto index : expectedLost)
            expectedNames.push_back (opened.original.wavePool.ReplyWaveData (index)->displayName);
        EXPECT_EQ (opened.model.samplesLeftOut, expectedNames);

        // Every sample written is exactly the one opened; the edit is kept; a left-out one
        // leaves its cell empty.
        CInstrument reopened (44100);
        ASSERT_TRUE (reopened.LoadCompressedInstrument (saved.c_str())) << reopened.lastError;
        EXPECT_EQ (reopened.articulations[0].name, "edited");
        EXPECT_EQ (reopened.wavePool.wavesCount, 3u - (uint32_t) expectedLost.size());
        uint32_t next = 0;
        for (uint32_t i = 0; i < 3; ++i)
        {
            const bool lost = std::find (expectedLost.begin(), expectedLost.end(), i) != expectedLost.end();
            const auto slot = reopened.articulations[0].layers[0].multyWaves[i].waveIdx;
            if (lost)
            {
                EXPECT_EQ (slot, kEmptyWaveIdx);
                continue;
            }
            EXPECT_EQ (slot, next);
            EXPECT_EQ (decoded (*reopened.wavePool.ReplyWaveData (next)), decoded (*opened.original.wavePool.ReplyWaveData (i)));
            ++next;
        }
    }
}

TEST (SampleStreaming, SavingOverTheOpenFileKeepsEveryWave)
{
    OpenedFile opened;
    opened.model.articulations[0].name = "renamed";
    ASSERT_TRUE (opened.model.ConvertInstrument (opened.path.c_str())) << opened.model.lastError;
    // Saved twice, so the second save reads from a file that was itself replaced.
    ASSERT_TRUE (opened.model.ConvertInstrument (opened.path.c_str())) << opened.model.lastError;
    EXPECT_TRUE (opened.model.samplesLeftOut.empty());

    CInstrument reopened (44100);
    ASSERT_TRUE (reopened.LoadCompressedInstrument (opened.path.c_str())) << reopened.lastError;
    EXPECT_EQ (reopened.articulations[0].name, "renamed");
    for (uint32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        const auto expected = decoded (*opened.original.wavePool.ReplyWaveData (i));
        EXPECT_TRUE (opened.model.wavePool.ReplyWaveData (i)->IsReadable());
        EXPECT_EQ (decoded (*opened.model.wavePool.ReplyWaveData (i)), expected);
        EXPECT_EQ (decoded (*reopened.wavePool.ReplyWaveData (i)), expected);
    }
}

TEST (SampleStreaming, PlayedStreamsStayWithinTheBudgetAndGoWithTheirSamples)
{
    auto& streamer = CSampleStreamer::instance();
    const size_t budgetBefore = streamer.ReplyBudget();
    OpenedFile opened;
    const auto& kick = *opened.model.wavePool.ReplyWaveData (0);
    const auto& snare = *opened.model.wavePool.ReplyWaveData (1);
    const size_t heldBefore = streamer.ReplyBytesHeld();
    const size_t kickBytes = kick.ReplyStreamBytes() + CWaveData::kStreamPadding;
    const size_t snareBytes = snare.ReplyStreamBytes() + CWaveData::kStreamPadding;

    // Room for the larger one only, and no grace for streams just played: the one played
    // least recently goes.
    streamer.setBudget (heldBefore + std::max (kickBytes, snareBytes));
    streamer.setRecentTicks (0);
    EXPECT_EQ (played (kick, 200), decoded (*opened.original.wavePool.ReplyWaveData (0)));
    EXPECT_EQ (streamer.ReplyBytesHeld(), heldBefore + kickBytes);
    EXPECT_EQ (played (snare, 200), decoded (*opened.original.wavePool.ReplyWaveData (1)));
    EXPECT_FALSE (kick.HoldsWholeStream());
    EXPECT_TRUE (snare.HoldsWholeStream());
    EXPECT_EQ (streamer.ReplyBytesHeld(), heldBefore + snareBytes);

    // Gone with its sample: the memory it held is given back.
    opened.model.wavePool.ResetData();
    EXPECT_EQ (streamer.ReplyBytesHeld(), heldBefore);
    streamer.setBudget (budgetBefore);
    streamer.setRecentTicks (CSampleStreamer::kDefaultRecentTicks);
}
