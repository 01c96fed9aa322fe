// Audio files as users have them: the reader chosen by content, widths JUCE miscounts, cut and
// header-only files, and hostile headers refused, with a reason, before JUCE reads them.
#include "AudioFileCheck.h"
#include "InstrumentData.h"
#include "PcmWords.h"
#include "TestAudioFiles.h"
#include "WaveData.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
using TestAudioFiles::TempFolder;

// Gives the path as a std::string so that its c_str() can go to loadWaveToPool and readByJuce,
// which take C strings.
std::string pathOf (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

void writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    // replaceWithData overwrites the whole file, so each case starts from only these bytes even
    // when it reuses a file name.
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

/** A FLAC or Ogg Vorbis file written by JUCE's own writer. */
void writeCompressed (const juce::File& file, juce::AudioFormat& format, double rate, int channels, int bits,
                      int frames, const TestAudioFiles::Generator& generator)
{
    // JUCE's file output stream writes from the end of an existing file, so the old file is
    // removed first; otherwise a rewritten seed would be appended to the previous one.
    file.deleteFile();
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int f = 0; f < frames; ++f)
            buffer.setSample (c, f, generator (f, c));
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr);
    // The last argument is the quality-option index handed to JUCE's writer: 0 for 16 bits and 5
    // for any other width.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, (unsigned) channels, bits, {}, bits == 16 ? 0 : 5));
    ASSERT_NE (writer, nullptr);
    // The writer now owns the stream, so it is released only after the writer exists; if creation
    // had failed, the unique_ptr would still delete it.
    stream.release();
    // The file is complete only once the writer is destroyed at the end of this function, which
    // flushes it and finishes its header.
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, frames));
}

/** A plain-header WAV whose `bits` sit in `containerBytes`-byte containers, top-aligned. */
juce::MemoryBlock oddWidthWav (int channels, int bits, int containerBytes, const std::vector<int>& values)
{
    // A standard 44-byte header: RIFF size 36 + data bytes, a 16-byte fmt chunk with format 1
    // (integer PCM), the byte rate and block align derived from the container width, then the data
    // chunk.
    juce::MemoryOutputStream out;
    const auto dataBytes = (int) values.size() * containerBytes;
    out.write ("RIFF", 4);
    out.writeInt (36 + dataBytes);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort ((short) channels);
    out.writeInt (44100);
    out.writeInt (44100 * channels * containerBytes);
    out.writeShort ((short) (channels * containerBytes));
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt (dataBytes);
    for (int v : values)
    {
        // Top alignment: a 12-bit value in a 2-byte container is shifted left by 4, so 2047
        // becomes 0x7FF0 and is written low byte first.
        const uint32_t word = (uint32_t) v << (8 * containerBytes - bits);
        for (int b = 0; b < containerBytes; ++b)
            out.writeByte ((char) (word >> (8 * b)));
    }
    return out.getMemoryBlock();
}

/** An AIFF whose `bits` sit big-endian in `containerBytes`-byte containers, top-aligned. */
juce::MemoryBlock oddWidthAiff (int channels, int bits, int containerBytes, const std::vector<int>& values)
{
    // The chunks are built in a body first because the FORM header must state the body's size
    // before the body is written.
    juce::MemoryOutputStream body;
    body.write ("AIFF", 4);
    body.write ("COMM", 4);
    body.writeIntBigEndian (18);
    body.writeShortBigEndian ((short) channels);
    // AIFF counts sample frames, not samples: six stereo values give 3.
    body.writeIntBigEndian ((int) values.size() / channels);
    body.writeShortBigEndian ((short) bits);
    const unsigned char rate44100[10] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
    body.write (rate44100, 10);
    body.write ("SSND", 4);
    // SSND's length covers its 8 bytes of offset and block size (both 0) plus the audio.
    body.writeIntBigEndian (8 + (int) values.size() * containerBytes);
    body.writeIntBigEndian (0);
    body.writeIntBigEndian (0);
    for (int v : values)
    {
        const uint32_t word = (uint32_t) v << (8 * containerBytes - bits);
        // Same top alignment as the WAV, but written high byte first, as AIFF stores big-endian
        // words.
        for (int b = containerBytes - 1; b >= 0; --b)
            body.writeByte ((char) (word >> (8 * b)));
    }
    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    out.writeIntBigEndian ((int) body.getDataSize());
    out.write (body.getData(), body.getDataSize());
    return out.getMemoryBlock();
}

juce::MemoryBlock wavHeader (const char* extraChunk, uint32_t extraLength, uint32_t dataLength)
{
    // A 16-bit mono PCM header whose RIFF size is -1 and whose data chunk has no bytes after it;
    // callers append any audio themselves.
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt (-1);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort (1);
    out.writeInt (44100);
    out.writeInt (88200);
    out.writeShort (2);
    out.writeShort (16);
    // The optional chunk declares `extraLength` but carries only 4 bytes, so a large length
    // overruns the file before the data chunk is even reached.
    if (extraChunk != nullptr)
    {
        out.write (extraChunk, 4);
        out.writeInt ((int) extraLength);
        out.writeInt (0x01020304);
    }
    out.write ("data", 4);
    out.writeInt ((int) dataLength);
    return out.getMemoryBlock();
}

/** RF64 with its ds64 chunk (unless left out) and `frames` 16-bit mono frames, of which the
    ds64 chunk claims `claimedFrames`. */
juce::MemoryBlock rf64 (bool withDs64, int frames, int claimedFrames)
{
    juce::MemoryOutputStream out;
    out.write ("RF64", 4);
    // RF64 writes -1 in the 32-bit RIFF and data sizes and gives the real sizes in ds64; without
    // ds64 the reader has no sizes at all.
    out.writeInt (-1);
    out.write ("WAVE", 4);
    if (withDs64)
    {
        out.write ("ds64", 4);
        out.writeInt (28);
        // RIFF size = 4 (WAVE) + 36 (ds64 header and body) + 24 (fmt) + 8 (data header) + 2 bytes
        // per frame; for 10 frames, 92.
        out.writeInt64 (36 + 28 + 8 + 2 * (juce::int64) frames);
        out.writeInt64 (2 * (juce::int64) claimedFrames);
        out.writeInt64 (claimedFrames);
        out.writeInt (0);
    }
    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort (1);
    out.writeInt (44100);
    out.writeInt (88200);
    out.writeShort (2);
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt (-1);
    for (int i = 0; i < frames; ++i)
        out.writeShort ((short) (100 * i + 1));
    return out.getMemoryBlock();
}

/** AIFF: COMM (mono, 16 bits, 44100 Hz), an optional MARK chunk, and SSND with 10 frames. */
juce::MemoryBlock aiffWithMarkers (int markerCount, int markerChunkLength, int claimedLength = -1)
{
    juce::MemoryOutputStream body;
    body.write ("AIFF", 4);
    body.write ("COMM", 4);
    body.writeIntBigEndian (18);
    body.writeShortBigEndian (1);
    body.writeIntBigEndian (10);
    body.writeShortBigEndian (16);
    const unsigned char rate44100[10] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
    body.write (rate44100, 10);
    // A negative count leaves the MARK chunk out altogether.
    if (markerCount >= 0)
    {
        body.write ("MARK", 4);
        // `claimedLength` lets the stated length differ from the bytes actually written: the count
        // takes 2 bytes and `markerChunkLength` - 2 zero bytes follow, so the real chunk is always
        // `markerChunkLength` long.
        body.writeIntBigEndian (claimedLength >= 0 ? claimedLength : markerChunkLength);
        body.writeShortBigEndian ((short) markerCount);
        for (int i = 2; i < markerChunkLength; ++i)
            body.writeByte (0);
    }
    body.write ("SSND", 4);
    // Ten 16-bit frames are 20 bytes, plus 8 for offset and block size.
    body.writeIntBigEndian (8 + 20);
    body.writeIntBigEndian (0);
    body.writeIntBigEndian (0);
    for (int i = 0; i < 10; ++i)
        body.writeShortBigEndian ((short) (1000 * (i + 1)));
    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    out.writeIntBigEndian ((int) body.getDataSize());
    out.write (body.getData(), body.getDataSize());
    return out.getMemoryBlock();
}

/** A FLAC file of only its STREAMINFO block, claiming `totalFrames` of 16-bit stereo. */
juce::MemoryBlock flacHeaderOnly (uint64_t totalFrames)
{
    juce::MemoryOutputStream out;
    out.write ("fLaC", 4);
    // The block length 34 is exactly what follows: 2 + 2 for block sizes, 6 for frame sizes, 8 for
    // the packed word and 16 zero bytes.
    const unsigned char blockHeader[4] = { 0x80, 0, 0, 34 };
    out.write (blockHeader, 4);
    out.writeShortBigEndian (4096);
    out.writeShortBigEndian (4096);
    for (int i = 0; i < 6; ++i)
        out.writeByte (0);
    // Following FLAC's STREAMINFO layout, the word packs the rate, channels minus one (1, stereo),
    // bits minus one (15, 16 bits) and, in the low 36 bits, the total frame count.
    const uint64_t packed = (uint64_t) 44100 << 44 | (uint64_t) 1 << 41 | (uint64_t) 15 << 36 | totalFrames;
    out.writeInt64BigEndian ((juce::int64) packed);
    for (int i = 0; i < 16; ++i)
        out.writeByte (0);
    return out.getMemoryBlock();
}

std::vector<float> decodeAll (const CWaveData& wave)
{
    // The buffer holds every sample, not every frame, so a stereo sample fills two values per
    // frame.
    std::vector<float> values (wave.ReplySamplesCount());
    wave.decodeToBuffer (values.data());
    return values;
}
} // namespace

TEST (AudioFileRead, TheReaderIsChosenByContentNotByName)
{
    TempFolder folder;
    // At 441 Hz and 44100 Hz a period is 100 frames, so frame 25 is the sine's peak of 0.5.
    const auto tone = TestAudioFiles::sine (441.0, 44100.0, 0.5f);
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    // Each copy keeps the bytes but gets a misleading or different extension, so only the content
    // can pick the reader.
    const auto aiffAsWav = folder.file ("aiff inside.wav");
    ASSERT_TRUE (TestAudioFiles::write (folder.file ("a.aiff"), "aiff", 44100, 2, 16, 3000, tone));
    ASSERT_TRUE (folder.file ("a.aiff").copyFileTo (aiffAsWav));
    const auto aifc = folder.file ("a.aifc");
    ASSERT_TRUE (folder.file ("a.aiff").copyFileTo (aifc));
    const auto flacFile = folder.file ("a.flac");
    writeCompressed (flacFile, flac, 44100, 2, 16, 3000, tone);
    const auto flacAsWav = folder.file ("flac inside.wav");
    ASSERT_TRUE (flacFile.copyFileTo (flacAsWav));
    const auto oggFile = folder.file ("a.ogg");
    writeCompressed (oggFile, ogg, 44100, 1, 16, 3000, tone);

    const struct
    {
        juce::File file;
        int channels;
        bool exactFrames;
    } cases[] = {
        { aiffAsWav, 2, true }, { aifc, 2, true }, { flacFile, 2, true }, { flacAsWav, 2, true }, { oggFile, 1, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        CInstrument instrument (44100);
        // 99 is not a valid pool index; it only shows whether the load wrote an index.
        unsigned long index = 99;
        ASSERT_TRUE (instrument.loadWaveToPool (pathOf (c.file).c_str(), index)) << instrument.lastError;
        const auto& wave = *instrument.wavePool.ReplyWaveData (index);
        EXPECT_EQ (wave.channelsCount, c.channels);
        if (c.exactFrames)
            EXPECT_EQ (wave.ReplyFramesCount(), 3000u);
        else
            EXPECT_NEAR ((double) wave.ReplyFramesCount(), 3000.0, 64.0); // Vorbis's own block edges
        // The tone is there, not silence: its quarter-period sample is near the peak.
        const auto values = decodeAll (wave);
        // Index 25 * channels is the first channel of frame 25 when samples are interleaved; for
        // stereo, index 50.
        EXPECT_NEAR (values[(size_t) (25 * c.channels)], 0.5f, 0.02f);
    }
}

TEST (AudioFileRead, WidthsThatAreNotWholeBytesReadTheirValues)
{
    TempFolder folder;
    const struct
    {
        int channels, bits, containerBytes;
        std::vector<int> values;
        bool aiff;
    } cases[] = {
        { 1, 12, 2, { 2047, -2048, 1, -1, 1000 }, false },
        { 2, 12, 2, { 2047, -2048, 5, -5 }, false },
        { 1, 20, 3, { 524287, -524288, 1, 300000 }, false },
        { 2, 20, 3, { -1, 1, 524287, -524288, 7, 8 }, false },
        { 1, 12, 2, { 2047, -2048, 1, -1, 1000 }, true },
        { 2, 20, 3, { -1, 1, 524287, -524288, 7, 8 }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (c.aiff ? "AIFF, " : "WAV, ") << c.bits << " bits, " << c.channels
                                         << " channels");
        const auto file = folder.file (c.aiff ? "odd.aif" : "odd.wav");
        writeBytes (file, c.aiff ? oddWidthAiff (c.channels, c.bits, c.containerBytes, c.values)
                                 : oddWidthWav (c.channels, c.bits, c.containerBytes, c.values));
        CWaveData wave;
        std::string reason;
        ASSERT_TRUE (wave.readByJuce (pathOf (file).c_str(), &reason)) << reason;
        ASSERT_EQ (wave.ReplyFramesCount(), c.values.size() / (size_t) c.channels);
        ASSERT_EQ (wave.ReplySamplesCount(), c.values.size());
        for (size_t i = 0; i < c.values.size(); ++i)
        {
            // The expected float puts the value at the top of a 32-bit word and divides by 2^31 -
            // 1; for 12 bits, 2047 << 20 gives 0x7FF00000.
            const auto word = (int32_t) ((uint32_t) c.values[i] << (32 - c.bits));
            EXPECT_EQ (wave.ReplyFloatData()[i], (float) ((double) word / 2147483647.0)) << "value " << i;
        }
    }
}

// 16- and 24-bit WAV data is read without JUCE's reader; AIFF still goes through it. Both
// must give the floats JUCE's integers give: the word divided by 2^31 - 1.
TEST (AudioFileRead, WholeByteWidthsGiveTheFloatsOfTheirWords)
{
    TempFolder folder;
    const struct
    {
        int channels, bits;
        std::vector<int> values;
        bool aiff;
    } cases[] = {
        { 1, 16, { 32767, -32768, 1, -1, 0, 12345 }, false },
        { 2, 16, { -32768, 32767, 3, -3, 20000, -20001 }, false },
        { 1, 24, { 8388607, -8388608, 1, -1, 0, 4000001 }, false },
        { 2, 24, { -8388608, 8388607, 7, -7, 1234567, -7654321 }, false },
        { 2, 16, { -32768, 32767, 3, -3 }, true },
        { 1, 24, { 8388607, -8388608, 1, -1 }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (c.aiff ? "AIFF, " : "WAV, ") << c.bits << " bits, " << c.channels
                                         << " channels");
        const auto file = folder.file (c.aiff ? "whole.aif" : "whole.wav");
        // With the container exactly bits / 8 bytes, the shift in the writer is 0 and these are
        // ordinary 16- and 24-bit files.
        writeBytes (file, c.aiff ? oddWidthAiff (c.channels, c.bits, c.bits / 8, c.values)
                                 : oddWidthWav (c.channels, c.bits, c.bits / 8, c.values));
        CWaveData wave;
        std::string reason;
        ASSERT_TRUE (wave.readByJuce (pathOf (file).c_str(), &reason)) << reason;
        ASSERT_EQ (wave.ReplySamplesCount(), c.values.size());
        for (size_t i = 0; i < c.values.size(); ++i)
        {
            const auto word = (int32_t) ((uint32_t) c.values[i] << (32 - c.bits));
            EXPECT_EQ (wave.ReplyFloatData()[i], (float) ((double) word / 2147483647.0)) << "value " << i;
        }
    }

    // The direct reading multiplies in float where JUCE's integers are divided; for every
    // 16- and 24-bit value the float is the same. The 24-bit values go through in pieces of
    // odd length, so that the reader's four-at-a-time loop and its tail both see each kind.
    int differing = 0;
    std::vector<unsigned char> bytes;
    std::vector<float> floats;
    // The 2^24 values of 24 bits go in 16 pieces: 15 of 1048579 values and a last of 1048531; both
    // leave 3 values after groups of four.
    constexpr int32_t kPiece = (1 << 20) + 3;
    for (int32_t first = -(1 << 23); first < (1 << 23); first += kPiece)
    {
        const int32_t count = std::min (kPiece, (1 << 23) - first);
        bytes.resize ((size_t) count * 3);
        floats.resize ((size_t) count);
        for (int32_t i = 0; i < count; ++i)
            for (int b = 0; b < 3; ++b)
                bytes[(size_t) i * 3 + (size_t) b] = (unsigned char) ((uint32_t) (first + i) >> (8 * b));
        PcmWords::fromLittleEndian24 (bytes.data(), (size_t) count, floats.data());
        for (int32_t i = 0; i < count; ++i)
            differing += floats[(size_t) i] != (float) ((double) (int32_t) ((uint32_t) (first + i) << 8) / 2147483647.0);
    }
    bytes.resize (65536 * 2);
    floats.resize (65536);
    // Every 16-bit pattern is written once; as a signed word, 0x8000 is -32768 and shifts to
    // 0x80000000.
    for (int32_t v = 0; v < 65536; ++v)
    {
        bytes[(size_t) v * 2] = (unsigned char) v;
        bytes[(size_t) v * 2 + 1] = (unsigned char) (v >> 8);
    }
    PcmWords::fromLittleEndian16 (bytes.data(), 65536, floats.data());
    for (int32_t v = 0; v < 65536; ++v)
        differing += floats[(size_t) v] != (float) ((double) (int32_t) ((uint32_t) v << 16) / 2147483647.0);
    EXPECT_EQ (differing, 0);
}

TEST (AudioFileRead, FramesAreBoundedByTheDataPresent)
{
    TempFolder folder;
    std::vector<int> values;
    for (int i = 0; i < 800; ++i)
        values.push_back ((i * 37) % 2000 - 1000);
    // 800 values at 2 bytes in stereo are 400 frames of 4 bytes after the 44-byte header.
    const auto whole = oddWidthWav (2, 16, 2, values); // 400 stereo frames of 16 bits

    // Cut in the middle of frame 300: 300 whole frames are there, and only they are read.
    const auto cut = folder.file ("cut.wav");
    // 44 + 1200 bytes hold frames 0 to 299; the 3 bytes after them are an incomplete frame 300.
    writeBytes (cut, juce::MemoryBlock (whole.getData(), 44 + 300 * 4 + 3));
    CWaveData wave;
    ASSERT_TRUE (wave.readByJuce (pathOf (cut).c_str()));
    EXPECT_EQ (wave.ReplyFramesCount(), 300u);
    // Value 599 is the right channel of frame 299, the last whole frame; multiplying by 65536 is
    // the 16-bit shift to the top of the word.
    EXPECT_EQ (wave.ReplyFloatData()[599], (float) ((double) (values[599] * 65536) / 2147483647.0));

    // Only the header, claiming 400 frames: refused, not 7 silent frames.
    const auto headerOnly = folder.file ("header only.wav");
    writeBytes (headerOnly, juce::MemoryBlock (whole.getData(), 44));
    CInstrument instrument (44100);
    unsigned long index = 5;
    // The header still claims 400 frames, but no data byte follows it.
    EXPECT_FALSE (instrument.loadWaveToPool (pathOf (headerOnly).c_str(), index));
    EXPECT_EQ (instrument.lastError, "the file holds no audio data");
    EXPECT_EQ (instrument.wavePool.wavesCount, 0u);
}

TEST (AudioFileRead, ACutFlacGivesAShorterSampleNotSilence)
{
    TempFolder folder;
    juce::FlacAudioFormat flac;
    const auto file = folder.file ("long.flac");
    writeCompressed (file, flac, 44100, 1, 16, 44100, TestAudioFiles::sine (100.0, 44100.0, 0.5f));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto cut = folder.file ("cut.flac");
    // Half of the bytes is written, so roughly half of the second of audio can decode, hence the
    // bounds of a quarter and three quarters.
    writeBytes (cut, juce::MemoryBlock (bytes.getData(), bytes.getSize() / 2));

    CInstrument instrument (44100);
    unsigned long index = 0;
    ASSERT_TRUE (instrument.loadWaveToPool (pathOf (cut).c_str(), index)) << instrument.lastError;
    const auto& wave = *instrument.wavePool.ReplyWaveData (index);
    EXPECT_LT (wave.ReplyFramesCount(), 44100u * 3 / 4);
    EXPECT_GT (wave.ReplyFramesCount(), 44100u / 4);
    const auto values = decodeAll (wave);
    // If the reader kept the header's full length and padded with zeros, the last value would be
    // 0.
    EXPECT_NE (values.back(), 0.0f) << "the sample ends where the decoded audio ends";
}

TEST (AudioFileRead, DamagedAndHostileFilesAreRefusedWithAReason)
{
    TempFolder folder;
    juce::MemoryBlock fourChannels;
    {
        const auto file = folder.file ("four.wav");
        ASSERT_TRUE (TestAudioFiles::write (file, "wav", 44100, 4, 16, 100, TestAudioFiles::sine (440, 44100)));
        ASSERT_TRUE (file.loadFileAsData (fourChannels));
    }
    // A header stating 8 data bytes with exactly 8 appended: 4 frames of 16-bit mono, loaded
    // below.
    juce::MemoryBlock withData = wavHeader (nullptr, 0, 8);
    withData.append ("\1\2\3\4\5\6\7\10", 8);

    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        std::string reason;
    } cases[] = {
        { "text.wav", juce::MemoryBlock ("not a wave file", 15), "not an audio file" },
        { "four.wav", fourChannels, "more than two channels" },
        // JUCE would allocate each declared length (3.75 GB) before reading a byte of audio.
        { "inst.wav", wavHeader ("inst", 0xf0000000u, 8), "the WAV 'inst' chunk is longer than the file" },
        { "smpl.wav", wavHeader ("smpl", 0xf0000000u, 8), "the WAV 'smpl' chunk is longer than the file" },
        { "bext.wav", wavHeader ("bext", 0xf0000000u, 8), "the WAV 'bext' chunk is longer than the file" },
        { "cue.wav", wavHeader ("cue ", 0xf0000000u, 8), "the WAV 'cue ' chunk is longer than the file" },
        // JUCE would read 65535 markers out of a 10-byte chunk, about a second per chunk.
        { "marks.aif", aiffWithMarkers (65535, 10), "the AIFF marker chunk is damaged" },
        { "mark length.aif", aiffWithMarkers (1, 10, 4000), "the AIFF 'MARK' chunk is longer than the file" },
        // 42 bytes that claim 20 seconds of stereo.
        { "header.flac", flacHeaderOnly (882000), "the file holds no audio data" },
        { "no length.flac", flacHeaderOnly (0), "the FLAC file does not state its length" },
        { "no ds64.wav", rf64 (false, 10, 10), "the RF64 header is damaged" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.file (c.name);
        writeBytes (file, c.bytes);
        CInstrument instrument (44100);
        unsigned long index = 3;
        // Each refusal must leave the index untouched and add nothing to the pool, as checked
        // below.
        EXPECT_FALSE (instrument.loadWaveToPool (pathOf (file).c_str(), index));
        EXPECT_EQ (instrument.lastError, c.reason);
        EXPECT_EQ (index, 3u);
        EXPECT_EQ (instrument.wavePool.wavesCount, 0u);
    }

    // The same files, sound, load: the check refuses the damage, not the format.
    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        uint32_t frames;
    } sound[] = {
        { "markers.aif", aiffWithMarkers (1, 10), 10u },
        { "no markers.aif", aiffWithMarkers (-1, 0), 10u },
        { "data.wav", withData, 4u },
        { "rf64.wav", rf64 (true, 10, 10), 10u },
        // The ds64 chunk claims a million frames; ten are there.
        { "cut rf64.wav", rf64 (true, 10, 1000000), 10u },
    };
    for (const auto& s : sound)
    {
        SCOPED_TRACE (s.name);
        const auto file = folder.file (s.name);
        writeBytes (file, s.bytes);
        CInstrument instrument (44100);
        unsigned long index = 3;
        ASSERT_TRUE (instrument.loadWaveToPool (pathOf (file).c_str(), index)) << instrument.lastError;
        // For the cut RF64, the frame count follows the 20 bytes present, not the million frames
        // its ds64 chunk claims.
        EXPECT_EQ (instrument.wavePool.ReplyWaveData (index)->ReplyFramesCount(), s.frames);
    }
}

TEST (AudioFileRead, TheCheckBoundsFlacFramesByTheBytesPresent)
{
    // STREAMINFO claims 20 s; 40 bytes of frames can hold at most four frames of 4096.
    auto bytes = flacHeaderOnly (882000);
    const std::vector<char> frames (40, 0);
    // 40 zero bytes after the header stand in the place of frames; the check only counts bytes and
    // does not decode them.
    bytes.append (frames.data(), frames.size());
    juce::MemoryInputStream in (bytes, false);
    CAudioFileCheck check;
    ASSERT_TRUE (check.check (in)) << check.problem;
    EXPECT_EQ (check.kind, CAudioFileCheck::Kind::flac);
    // The expected bound is four blocks of the 4096-frame maximum block size that the header
    // states, not the 882000 frames it claims.
    EXPECT_EQ (check.maxFrames, 4u * 4096u);
}

// Small sound files of every kind, the seeds of the sample-file fuzzer: each must load through
// the drop path. The fuzzer's first byte picks the extension (bits 0-1: wav, aif, flac, ogg)
// and the pool's rate (bits 2-3: 44100, 48000, 22050, 96000). With KORV_FUZZ_SEED_DIR set,
// the inputs are also written there, e.g.
//   KORV_FUZZ_SEED_DIR=$PWD/fuzz/seeds-fuzz_sample_file korvcore_tests --gtest_filter='AudioFileRead.FuzzSeeds*'
TEST (AudioFileRead, FuzzSeedsLoadThroughTheDropPath)
{
    TempFolder folder;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    const auto tone = TestAudioFiles::sine (700.0, 44100.0, 0.7f);
    // Indexed by bits 2-3 of the selector; 0x06 gives index 1, 48000.
    const uint32_t poolRates[] = { 44100, 48000, 22050, 96000 };
    // Indexed by bits 0-1 of the selector; 0x06 gives index 2, flac.
    const char* extensions[] = { "wav", "aif", "flac", "ogg" };

    const struct
    {
        const char* name;
        uint8_t selector;
        std::function<void (const juce::File&)> write;
    } seeds[] = {
        { "wav16-mono", 0x00, [&] (const juce::File& f) { TestAudioFiles::write (f, "wav", 44100, 1, 16, 200, tone); } },
        { "wav24-stereo-to-48000", 0x04,
          [&] (const juce::File& f) { TestAudioFiles::write (f, "wav", 44100, 2, 24, 150, tone); } },
        { "wav-float-to-22050", 0x08,
          [&] (const juce::File& f) { TestAudioFiles::write (f, "wav", 44100, 1, 32, 100, tone); } },
        { "wav12", 0x0c, [&] (const juce::File& f) { writeBytes (f, oddWidthWav (1, 12, 2, { 100, -200, 2047, -2048 })); } },
        { "aiff16-stereo", 0x01,
          [&] (const juce::File& f) { TestAudioFiles::write (f, "aiff", 44100, 2, 16, 120, tone); } },
        { "aiff-markers", 0x05, [&] (const juce::File& f) { writeBytes (f, aiffWithMarkers (1, 10)); } },
        { "flac16-mono", 0x02, [&] (const juce::File& f) { writeCompressed (f, flac, 44100, 1, 16, 500, tone); } },
        { "flac24-stereo-to-48000", 0x06,
          [&] (const juce::File& f) { writeCompressed (f, flac, 44100, 2, 24, 300, tone); } },
        { "ogg-mono", 0x03, [&] (const juce::File& f) { writeCompressed (f, ogg, 44100, 1, 16, 600, tone); } },
    };
    const char* seedDir = std::getenv ("KORV_FUZZ_SEED_DIR");
    for (const auto& seed : seeds)
    {
        SCOPED_TRACE (seed.name);
        const auto file = folder.file (juce::String (seed.name) + "." + extensions[seed.selector & 3]);
        seed.write (file);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        // Seeds stay under 8192 bytes each.
        EXPECT_LT (bytes.getSize(), 8192u);

        CInstrument instrument (poolRates[(seed.selector >> 2) & 3]);
        unsigned long index = 9;
        ASSERT_TRUE (instrument.loadWaveToPool (pathOf (file).c_str(), index)) << instrument.lastError;
        // Whatever the file's rate, the loaded sample must end at the pool's rate, so the 48000,
        // 22050 and 96000 seeds are converted.
        EXPECT_EQ (instrument.wavePool.ReplyWaveData (index)->sampleRate, instrument.wavePool.sampleRate);

        if (seedDir != nullptr)
        {
            // A seed file is the selector byte followed by the sound file's bytes, as the fuzzer
            // reads its input.
            juce::MemoryBlock input (&seed.selector, 1);
            input.append (bytes.getData(), bytes.getSize());
            ASSERT_TRUE (juce::File (seedDir).getChildFile (seed.name).replaceWithData (input.getData(), input.getSize()));
        }
    }
}
