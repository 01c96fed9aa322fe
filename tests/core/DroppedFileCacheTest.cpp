// A dropped sample file is found again in the pool only while it is the file that was read:
// one edited on disk since is read afresh.
#include "InstrumentData.h"
#include "TestAudioFiles.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
std::vector<float> decoded (const CWaveData& wave)
{
    std::vector<float> values (wave.ReplySamplesCount());
    wave.decodeToBuffer (values.data());
    return values;
}

bool writeTone (const juce::File& file, double frequency, int frames)
{
    return TestAudioFiles::write (file, "wav", 44100.0, 1, 16, frames, TestAudioFiles::sine (frequency, 44100.0));
}
} // namespace

TEST (DroppedFileCache, AFileEditedOnDiskAfterItsDropComesBackAsItIsNow)
{
    const struct
    {
        const char* edit;
        double frequency;
        int frames;
    } edits[] = {
        // The same size: only the modification time tells the edit.
        {"other sound, same size", 880.0, 4410},
        {"other length", 220.0, 8820},
    };
    for (const auto& edit : edits)
    {
        SCOPED_TRACE (edit.edit);
        TestAudioFiles::TempFolder folder;
        const auto file = folder.file ("kick.wav");
        const auto path = file.getFullPathName().toStdString();
        ASSERT_TRUE (writeTone (file, 110.0, 4410));

        CInstrument model (44100);
        unsigned long first = 99;
        ASSERT_TRUE (model.loadWaveToPool (path.c_str(), first)) << model.lastError;
        unsigned long again = 99;
        ASSERT_TRUE (model.loadWaveToPool (path.c_str(), again));
        EXPECT_EQ (again, first) << "an unchanged file is read once";
        const auto before = decoded (*model.wavePool.ReplyWaveData (first));

        // Another program writes the file; its time moves on, even on a file system that
        // keeps times in whole seconds.
        const auto readAt = file.getLastModificationTime();
        ASSERT_TRUE (writeTone (file, edit.frequency, edit.frames));
        ASSERT_TRUE (file.setLastModificationTime (readAt + juce::RelativeTime::seconds (2)));

        unsigned long edited = 99;
        ASSERT_TRUE (model.loadWaveToPool (path.c_str(), edited)) << model.lastError;
        EXPECT_NE (edited, first);
        EXPECT_EQ (model.wavePool.wavesCount, 2u);

        CWaveData fresh (path.c_str());
        const auto now = decoded (*model.wavePool.ReplyWaveData (edited));
        EXPECT_EQ (now, decoded (fresh)) << "the drop brings what the file holds now";
        EXPECT_NE (now, before);
        EXPECT_EQ (decoded (*model.wavePool.ReplyWaveData (first)), before) << "cells of the first drop keep it";
    }
}
