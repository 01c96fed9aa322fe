#include "AudioTestSupport.h"
#include "CCompressedAudioSource.h"
#include "TestAudioFiles.h"

#include <gtest/gtest.h>

namespace
{
/** Pulls `frames` frames from the source in blocks of the given sizes (repeated), each
    block written at an offset into a larger buffer, as JUCE's read-ahead buffer does. */
AudioTest::DecodedFrames pull (CCompressedAudioSource& source, int frames, const std::vector<int>& blockSizes)
{
    AudioTest::DecodedFrames out;
    constexpr int kOffset = 7;
    juce::AudioBuffer<float> buffer (2, 1100 + kOffset);
    for (size_t b = 0; (int) out.size() < frames; ++b)
    {
        const int n = blockSizes[b % blockSizes.size()];
        buffer.clear();
        // Anything left over from an earlier block must be overwritten, not added to.
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c, kOffset), 9.0f, n);
        source.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, kOffset, n));
        for (int i = 0; i < n; ++i)
        {
            out.left.push_back (buffer.getSample (0, kOffset + i));
            out.right.push_back (buffer.getSample (1, kOffset + i));
        }
        // Nothing outside the requested range is touched.
        EXPECT_EQ (buffer.getSample (0, kOffset - 1), 0.0f);
        EXPECT_EQ (buffer.getSample (1, kOffset + n), 0.0f);
    }
    return out;
}
} // namespace

TEST (CCompressedAudioSource, DecodesInAnyBlockSizesAndThenGivesSilence)
{
    TestAudioFiles::TempFolder folder;
    CInstrument model (44100);

    struct Case
    {
        const char* name;
        int channels;
        int frames;
        std::vector<int> blockSizes;
    };
    const Case cases[] = {
        { "mono, device-sized blocks", 1, 5000, { 256 } },
        { "stereo, blocks that cut the 100-frame chunks and the 201-value stream blocks", 2, 5003, { 1, 99, 100, 101, 333, 1024 } },
        { "stereo shorter than one block", 2, 57, { 512 } },
        { "mono of one frame", 1, 1, { 64 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.file (juce::String (c.frames) + "_" + juce::String (c.channels) + ".wav");
        ASSERT_TRUE (TestAudioFiles::write (file, "wav", 44100.0, c.channels, 24, c.frames, [] (int f, int ch) {
            return (ch == 0 ? 0.5f : -0.25f) * (float) std::cos (0.05 * f + ch);
        }));
        const int index = AudioTest::addToPool (model, file);
        ASSERT_GE (index, 0);
        auto& wave = *model.wavePool.ReplyWaveData ((unsigned long) index);
        const auto expected = AudioTest::decode (wave);
        ASSERT_EQ ((int) expected.size(), c.frames);

        CCompressedAudioSource source (index, wave);
        // Frames, whatever the channels: the transport stops when its position passes this.
        EXPECT_EQ (source.getTotalLength(), c.frames);
        EXPECT_FALSE (source.isLooping());

        const int pulled = c.frames + 2000;
        const auto got = pull (source, pulled, c.blockSizes);
        for (int i = 0; i < c.frames; ++i)
        {
            ASSERT_EQ (got.left[(size_t) i], expected.left[(size_t) i]) << "frame " << i;
            ASSERT_EQ (got.right[(size_t) i], expected.right[(size_t) i]) << "frame " << i;
        }
        for (size_t i = (size_t) c.frames; i < got.size(); ++i)
        {
            ASSERT_EQ (got.left[i], 0.0f) << "frame " << i;
            ASSERT_EQ (got.right[i], 0.0f) << "frame " << i;
        }
        EXPECT_TRUE (source.finished);

        // Forward only: a position is kept but does not rewind the stream.
        source.setNextReadPosition (0);
        EXPECT_EQ (source.getNextReadPosition(), 0);
        const auto again = pull (source, 64, { 64 });
        EXPECT_EQ (*std::max_element (again.left.begin(), again.left.end()), 0.0f);
    }
}

TEST (CCompressedAudioSource, AnEmptySamplePlaysAsSilence)
{
    CWaveDataPool pool;
    auto& dummy = *pool.ReplyWaveData (5); // out of range: the pool's empty stand-in
    CCompressedAudioSource source (5, dummy);
    EXPECT_EQ (source.getTotalLength(), 0);
    const auto got = pull (source, 300, { 300 });
    EXPECT_EQ (*std::max_element (got.left.begin(), got.left.end()), 0.0f);
    EXPECT_EQ (*std::min_element (got.right.begin(), got.right.end()), 0.0f);
    EXPECT_TRUE (source.finished);
}
