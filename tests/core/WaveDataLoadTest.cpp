// Loading audio files into a wave: formats, widths, channel counts, the 20-second cap and
// damaged files. Fixtures are written here, with JUCE's writers or byte by byte.
#include "TestAudioFiles.h"
#include "WaveData.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>

namespace
{
using TestAudioFiles::TempFolder;

/** A canonical RIFF/WAVE file: format 1 (integer PCM) or 3 (float), interleaved values
    given as the integers (or float bit patterns) to store, little-endian. */
juce::MemoryBlock rawWav (int rate, int channels, int bits, int formatTag, const std::vector<int64_t>& values,
                          int64_t claimedDataBytes = -1)
{
    juce::MemoryOutputStream out;
    const int bytesPerValue = bits / 8;
    const auto dataBytes = (uint32_t)(values.size() * (size_t)bytesPerValue);
    out.write ("RIFF", 4);
    out.writeInt ((int)(36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort ((short)formatTag);
    out.writeShort ((short)channels);
    out.writeInt (rate);
    out.writeInt (rate * channels * bytesPerValue);
    out.writeShort ((short)(channels * bytesPerValue));
    out.writeShort ((short)bits);
    out.write ("data", 4);
    out.writeInt ((int)(claimedDataBytes >= 0 ? (uint32_t)claimedDataBytes : dataBytes));
    for (int64_t v : values)
        for (int b = 0; b < bytesPerValue; ++b)
            out.writeByte ((char)((uint64_t)v >> (8 * b)));
    return out.getMemoryBlock();
}

void writeFile (const juce::File& file, const juce::MemoryBlock& bytes)
{
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

int64_t floatBits (float x)
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

/** How an integer source value (top-aligned to 32 bits, as JUCE delivers it) becomes a float. */
float fromWord (int64_t word)
{
    return (float)((double)word / 2147483647.0);
}

/** The value the stream gives back for x (|x| < 2): truncated to 2^-23 steps. */
float quantised (float x)
{
    return (float)(std::trunc ((double)x * 8388608.0) / 8388608.0);
}

std::vector<float> decodeAll (const CWaveData& wave)
{
    std::vector<float> values (wave.ReplySamplesCount());
    wave.decodeToBuffer (values.data());
    return values;
}
} // namespace

TEST (WaveDataLoad, ReadsEveryWidthAndLayoutExactly)
{
    TempFolder folder;
    const float inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* name;
        int channels, bits;
        bool floatSource;
        std::vector<float> expected; // interleaved, as the float form must hold them
        std::function<void (const juce::File&)> write;
    };

    // Integer values that JUCE's writers store exactly from k / 2^(bits-1): they scale by
    // 2^31 - 1 and then drop the low bits, which loses one step at magnitudes of 0.5 and up.
    // Full-scale values are covered by the files written byte by byte.
    const std::vector<int> pcm24{4194303, -4194303, 1, -2097152, 3000000, 0};
    const std::vector<int> pcm16{16383, -16383, 1, 12345};

    std::vector<Case> cases;
    cases.push_back (
        {"16-bit WAV stereo, written byte by byte",
         2,
         16,
         false,
         {fromWord (32767 * 65536ll), fromWord (-32768 * 65536ll), fromWord (1 * 65536), fromWord (-1 * 65536)},
         [] (const juce::File& f) {
             writeFile (f, rawWav (44100, 2, 16, 1, {32767, -32768, 1, -1}));
         }});
    {
        std::vector<float> expected;
        for (int v : pcm24)
            expected.push_back (fromWord ((int64_t)v * 256));
        cases.push_back ({"24-bit WAV mono", 1, 24, false, expected,
                          [pcm24] (const juce::File& f)
                          {
                              ASSERT_TRUE (TestAudioFiles::write (f, "wav", 44100, 1, 24, (int)pcm24.size(),
                                                                  [&] (int i, int)
                                                                  { return pcm24[(size_t)i] / 8388608.0f; }));
                          }});
        cases.push_back ({"24-bit AIFF stereo", 2, 24, false, expected,
                          [pcm24] (const juce::File& f)
                          {
                              ASSERT_TRUE (TestAudioFiles::write (f, "aiff", 44100, 2, 24, 3,
                                                                  [&] (int i, int c)
                                                                  { return pcm24[(size_t)(2 * i + c)] / 8388608.0f; }));
                          }});
    }
    {
        std::vector<float> expected;
        for (int v : pcm16)
            expected.push_back (fromWord ((int64_t)v * 65536));
        cases.push_back ({"16-bit AIFF mono", 1, 16, false, expected,
                          [pcm16] (const juce::File& f)
                          {
                              ASSERT_TRUE (TestAudioFiles::write (f, "aiff", 22050, 1, 16, (int)pcm16.size(),
                                                                  [&] (int i, int)
                                                                  { return pcm16[(size_t)i] / 32768.0f; }));
                          }});
    }
    const std::vector<float> floats{0.3f, -1.0f, 1.5f, -3.0f, -inf, 1e-9f};
    cases.push_back ({"32-bit float WAV stereo", 2, 32, true, floats,
                      [floats] (const juce::File& f)
                      {
                          ASSERT_TRUE (TestAudioFiles::write (
                              f, "wav", 44100, 2, 32, 3, [&] (int i, int c) { return floats[(size_t)(2 * i + c)]; }));
                      }});
    cases.push_back ({"32-bit float WAV, written byte by byte", 1, 32, true, {0.3f, -0.7f}, [] (const juce::File& f) {
                          writeFile (f, rawWav (44100, 1, 32, 3, {floatBits (0.3f), floatBits (-0.7f)}));
                      }});
    cases.push_back ({"32-bit integer WAV mono",
                      1,
                      32,
                      false,
                      {fromWord (0x40000000), fromWord (-2147483647ll - 1), fromWord (2147483647), fromWord (-65536)},
                      [] (const juce::File& f) {
                          writeFile (f, rawWav (48000, 1, 32, 1, {0x40000000, -2147483647ll - 1, 2147483647, -65536}));
                      }});

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.file (juce::String (c.name).retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789") +
                                       (juce::String (c.name).contains ("AIFF") ? ".aiff" : ".wav"));
        c.write (file);

        // The source as JUCE reports it: the integer/float distinction is its flag, not the width.
        {
            juce::AudioFormatManager formats;
            formats.registerBasicFormats();
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
            ASSERT_NE (reader, nullptr);
            EXPECT_EQ ((int)reader->bitsPerSample, c.bits);
            EXPECT_EQ (reader->usesFloatingPointData, c.floatSource);
        }

        const size_t frames = c.expected.size() / (size_t)c.channels;
        CWaveData floatForm;
        ASSERT_TRUE (floatForm.readByJuce (file.getFullPathName().toRawUTF8()));
        EXPECT_EQ (floatForm.channelsCount, c.channels);
        EXPECT_EQ (floatForm.IsStereo(), c.channels == 2);
        EXPECT_EQ (floatForm.ReplyFramesCount(), frames);
        EXPECT_EQ (floatForm.ReplySamplesCount(), c.expected.size());
        ASSERT_NE (floatForm.ReplyFloatData(), nullptr);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ (floatForm.ReplyFloatData()[i], c.expected[i]) << "value " << i;

        const CWaveData loaded (file.getFullPathName().toRawUTF8());
        EXPECT_EQ (loaded.path, file.getFullPathName().toStdString());
        EXPECT_EQ (loaded.ReplyFramesCount(), frames);
        EXPECT_EQ (loaded.ReplyFloatData(), nullptr) << "a loaded wave keeps only its stream";
        ASSERT_NE (loaded.ReplyDataPtr(), nullptr);
        const auto decoded = decodeAll (loaded);
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            const float x = c.expected[i];
            const float expected =
                std::fabs (x) >= 2.0f ? std::copysign ((float)(16777215.0 / 8388608.0), x) : quantised (x);
            EXPECT_EQ (decoded[i], expected) << "value " << i;
        }
    }
}

TEST (WaveDataLoad, KnownIntegerValuesAndRate)
{
    TempFolder folder;
    const auto file = folder.file ("edges.wav");
    writeFile (file, rawWav (44100, 1, 16, 1, {32767, -32768}));
    CWaveData wave;
    ASSERT_TRUE (wave.readByJuce (file.getFullPathName().toRawUTF8()));
    EXPECT_EQ (wave.sampleRate, 44100u);
    EXPECT_EQ (wave.ReplyFloatData()[0], (float)(2147418112.0 / 2147483647.0));
    EXPECT_EQ (wave.ReplyFloatData()[1], -1.0f);
}

TEST (WaveDataLoad, RefusedAndEmptyFiles)
{
    TempFolder folder;
    const auto fourChannels = folder.file ("four.wav");
    ASSERT_TRUE (TestAudioFiles::write (fourChannels, "wav", 44100, 4, 16, 100, TestAudioFiles::sine (440, 44100)));
    const auto garbage = folder.file ("garbage.wav");
    writeFile (garbage, juce::MemoryBlock ("RIFF\x10\0\0\0WAVEjunkjunkjunk", 24));
    const auto tooFast = folder.file ("fast.wav");
    writeFile (tooFast, rawWav (3000000, 1, 16, 1, {1, 2, 3, 4}));

    const struct
    {
        const char* name;
        juce::String path;
    } failures[] = {
        {"four channels", fourChannels.getFullPathName()},          {"not audio", garbage.getFullPathName()},
        {"missing", folder.file ("missing.wav").getFullPathName()}, {"a folder", folder.get().getFullPathName()},
        {"rate above 768 kHz", tooFast.getFullPathName()},          {"empty path", ""},
    };
    for (const auto& f : failures)
    {
        SCOPED_TRACE (f.name);
        CWaveData wave (f.path.toRawUTF8());
        EXPECT_EQ (wave.ReplyFramesCount(), 0u);
        EXPECT_EQ (wave.ReplySamplesCount(), 0u);
        EXPECT_EQ (wave.ReplyDataPtr(), nullptr);
        EXPECT_EQ (wave.ReplyFloatData(), nullptr);
        EXPECT_TRUE (wave.path.empty());
        EXPECT_FALSE (wave.wav_load (f.path.toRawUTF8()));
    }

    // A file of no frames reads, but like a failure leaves 0 frames, and an empty stream.
    const auto empty = folder.file ("empty.wav");
    ASSERT_TRUE (TestAudioFiles::write (empty, "wav", 44100, 2, 16, 0, TestAudioFiles::sine (440, 44100)));
    CWaveData wave;
    EXPECT_TRUE (wave.wav_load (empty.getFullPathName().toRawUTF8()));
    EXPECT_EQ (wave.ReplyFramesCount(), 0u);
    EXPECT_EQ (wave.ReplySamplesCount(), 0u);
    EXPECT_EQ (wave.ReplyCompressedDataSizeInBits(), 0u);
    ASSERT_NE (wave.ReplyDataPtr(), nullptr);
    EXPECT_EQ (wave.ReplyDataPtr()[0], 0);
}

TEST (WaveDataLoad, DamagedFilesLoadOnlyWhatTheyHold)
{
    TempFolder folder;
    std::vector<int64_t> values;
    for (int i = 0; i < 2000; ++i)
        values.push_back ((i * 37) % 20000 - 10000);
    const auto whole = rawWav (44100, 2, 16, 1, values);

    // Cut in the middle of the data: the header still claims 1000 frames.
    const auto cut = folder.file ("cut.wav");
    writeFile (cut, juce::MemoryBlock (whole.getData(), 44 + 400 * 4 + 2));
    // The header claims four gigabytes of data.
    const auto huge = folder.file ("huge.wav");
    writeFile (huge, rawWav (44100, 2, 16, 1, values, 0xfffffff0ll));

    for (const auto& file : {cut, huge})
    {
        SCOPED_TRACE (file.getFileName());
        CWaveData wave;
        ASSERT_TRUE (wave.readByJuce (file.getFullPathName().toRawUTF8()));
        // Never more frames than the file's bytes can hold; those present are read as written.
        EXPECT_LE ((int64_t)wave.ReplyFramesCount(), file.getSize() / 4);
        EXPECT_GE (wave.ReplyFramesCount(), 400u);
        for (size_t i = 0; i < 800; ++i)
            ASSERT_EQ (wave.ReplyFloatData()[i], fromWord (values[i] * 65536)) << i;
        wave.compressFloatData();
        EXPECT_NE (wave.ReplyDataPtr(), nullptr);
    }
}

TEST (WaveDataLoad, KeepsTheFirstTwentySeconds)
{
    // 30 seconds at 8 kHz stereo: a ramp, so the last frame kept can be recognised.
    TempFolder folder;
    const int rate = 8000, frames = 30 * rate;
    std::vector<int64_t> values ((size_t)frames * 2);
    for (int f = 0; f < frames; ++f)
    {
        values[2 * (size_t)f] = f % 30000;
        values[2 * (size_t)f + 1] = -(f % 30000);
    }
    const auto file = folder.file ("long.wav");
    writeFile (file, rawWav (rate, 2, 16, 1, values));

    CWaveData wave (file.getFullPathName().toRawUTF8());
    EXPECT_EQ (wave.ReplyFramesCount(), 20u * rate);
    EXPECT_EQ (wave.ReplySamplesCount(), 40u * rate);
    EXPECT_EQ (wave.sampleRate, (uint32_t)rate);
    const auto decoded = decodeAll (wave);
    const int last = 20 * rate - 1;
    EXPECT_EQ (decoded[2 * (size_t)last], quantised (fromWord ((int64_t)(last % 30000) * 65536)));
    EXPECT_EQ (decoded[2 * (size_t)last + 1], quantised (fromWord (-(int64_t)(last % 30000) * 65536)));
}
