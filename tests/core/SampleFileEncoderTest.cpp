// The sample file encoder against the pool: the stream and the level that
// CInstrument::loadWaveToPool makes from the same file at the same rate, bit for bit, from an
// encoder that has encoded other files before; and the level alone, read from the file's start.
#include "SampleFileEncoder.h"

#include "InstrumentData.h"
#include "TestAudioFiles.h"
#include "WaveLevel.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{
TestAudioFiles::Generator decayingNoise (uint32_t seed)
{
    return [seed] (int frame, int channel)
    {
        uint32_t x = (seed * 2654435761u) ^ ((uint32_t)(frame * 2 + channel) * 2246822519u);
        x ^= x >> 15;
        x *= 2654435769u;
        x ^= x >> 13;
        return 0.8f * ((float)(x & 0xffffff) / 8388608.0f - 1.0f) / (1.0f + (float)frame / 9000.0f);
    };
}
} // namespace

TEST (SampleFileEncoderTest, GivesThePoolsStreamAndLevelAndTheLevelAloneFromTheStart)
{
    struct Case
    {
        int fileRate;
        uint32_t rate;
        int channels;
        int frames;
        const char* format = "wav";
        int bits = 24;
    };
    // WAV of 16 and 24 bits is compressed as it is read, a piece at a time; AIFF and float
    // WAV are read whole first. Both must give the stream of the whole array.
    const Case cases[] = {
        {44100, 44100, 2, 60000},  // no conversion, longer than the level's half second
        {44100, 44100, 1, 9000},   // shorter
        {48000, 44100, 2, 70000},  // a step down
        {22050, 96000, 1, 30000},  // a step up by more than 4
        {192000, 8000, 2, 300000}, // down by 24: two stages
        {11025, 192000, 1, 20000}, // up by more than 16: two stages
        {44100, 44100, 1, 150001, "wav", 24}, // several pieces and a short last one
        {44100, 44100, 2, 70001, "wav", 16},
        {44100, 44100, 2, 70001, "aiff", 24},
        {44100, 48000, 2, 50000, "wav", 32}, // JUCE writes 32-bit WAV as floats
    };
    TestAudioFiles::TempFolder temp;
    CSampleFileEncoder encoder; // one for all cases: its buffers are reused
    uint32_t seed = 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.fileRate) + " Hz to " + std::to_string (c.rate) + " Hz, " +
                      std::to_string (c.channels) + " channels, " + c.format + " of " + std::to_string (c.bits) +
                      " bits");
        const auto file = temp.file ("sample" + std::to_string (seed) + "." + c.format);
        ASSERT_TRUE (TestAudioFiles::write (file, c.format, c.fileRate, c.channels, c.bits, c.frames, decayingNoise (seed++)));
        const std::string path = file.getFullPathName().toStdString();

        CInstrument pool (c.rate);
        unsigned long index = 0;
        ASSERT_TRUE (pool.loadWaveToPool (path.c_str(), index)) << pool.lastError;
        const auto& wave = *pool.wavePool.ReplyWaveData (index);

        std::string reason;
        ASSERT_TRUE (encoder.encode (path.c_str(), c.rate, reason)) << reason;
        EXPECT_EQ (encoder.IsStereo(), wave.IsStereo());
        EXPECT_EQ (encoder.ReplySamplesCount(), wave.ReplySamplesCount());
        ASSERT_EQ (encoder.ReplyBits(), wave.ReplyCompressedDataSizeInBits());
        EXPECT_EQ (std::memcmp (encoder.ReplyStream(), wave.ReplyDataPtr(), encoder.ReplyBits() / 8 + 1), 0);
        const float level = CWaveLevel::Measure (wave);
        EXPECT_EQ (encoder.ReplyLevel(), level);

        ASSERT_TRUE (encoder.measureLevel (path.c_str(), c.rate, reason)) << reason;
        EXPECT_EQ (encoder.ReplyLevel(), level);
        EXPECT_TRUE (encoder.checkHeader (path.c_str(), c.rate, reason)) << reason;
    }
}

TEST (SampleFileEncoderTest, RefusesWithThePoolsWords)
{
    TestAudioFiles::TempFolder temp;
    const auto text = temp.file ("text.wav");
    text.replaceWithText ("RIFF, but not really");
    const auto empty = temp.file ("empty.wav");
    ASSERT_TRUE (TestAudioFiles::write (empty, "wav", 44100.0, 1, 16, 0, decayingNoise (1)));
    const auto slow = temp.file ("slow.wav");
    ASSERT_TRUE (TestAudioFiles::write (slow, "wav", 1000.0, 1, 16, 3, decayingNoise (1)));

    // At a rate the pool refuses to convert to, the file's own faults are told first.
    const std::pair<juce::File, uint32_t> cases[] = {
        {text, 44100u}, {empty, 44100u}, {temp.file ("missing.wav"), 44100u}, {slow, 700u}, {empty, 700u},
    };
    for (const auto& [file, rate] : cases)
    {
        const std::string path = file.getFullPathName().toStdString();
        SCOPED_TRACE (path + " at " + std::to_string (rate));
        CInstrument pool (rate);
        unsigned long index = 0;
        ASSERT_FALSE (pool.loadWaveToPool (path.c_str(), index));
        CSampleFileEncoder encoder;
        std::string reason;
        EXPECT_FALSE (encoder.encode (path.c_str(), rate, reason));
        EXPECT_EQ (reason, pool.lastError);
        reason.clear();
        EXPECT_FALSE (encoder.checkHeader (path.c_str(), rate, reason));
        EXPECT_EQ (reason, pool.lastError);
    }
}
