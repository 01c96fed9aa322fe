#include "ToolTestSupport.h"

namespace
{
/** A FLAC (JUCE's writer states the MD5 of its values, as encoders do) or Ogg Vorbis file. */
void writeCompressed (juce::AudioFormat& format, const juce::File& file, int frames,
                      const TestAudioFiles::Generator& generator)
{
    juce::AudioBuffer<float> buffer (1, frames);
    for (int f = 0; f < frames; ++f)
        buffer.setSample (0, f, generator (f, 0));
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr);
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), 44100, 1, 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, frames));
}
} // namespace

TEST_F (ToolTest, ASilentSampleIsImportedAsSilenceAndADamagedOneRefused)
{
    const auto zero = [] (int, int) { return 0.0f; };
    temp.file ("s").createDirectory();
    ASSERT_TRUE (TestAudioFiles::write (temp.file ("s/silent.wav"), "wav", 44100, 1, 16, 3000, zero));
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    writeCompressed (flac, temp.file ("s/silent.flac"), 5000, zero);
    writeCompressed (ogg, temp.file ("s/silent.ogg"), 7000, zero);
    writeWav ("s/tone.wav", 0.5f);
    temp.file ("s/kit.sfz")
        .replaceWithText ("<region> key=36 sample=silent.wav\n<region> key=37 sample=silent.flac\n"
                          "<region> key=38 sample=silent.ogg\n<region> key=39 sample=tone.wav\n");

    ASSERT_EQ (run ({ "import", "s/kit.sfz", "-o", "kit.kci", "--quiet" }), 0) << err;
    CInstrument instrument (0);
    load (path ("kit.kci"), instrument);
    ASSERT_EQ (instrument.articulations.size(), 4u);
    const size_t frames[] = { 3000, 5000, 7000 };
    for (size_t a = 0; a < 3; ++a)
    {
        SCOPED_TRACE (a);
        const auto values = decoded (instrument, slot (instrument, a, 0, 0));
        EXPECT_EQ (values.size(), frames[a]);
        EXPECT_TRUE (std::all_of (values.begin(), values.end(), [] (float v) { return v == 0.0f; }));
    }

    // A FLAC whose frames are wrecked decodes to zeros too; its MD5 tells it is not silence.
    // A silent Ogg file with one byte changed decodes to zeros; its page's checksum tells.
    writeCompressed (flac, temp.file ("s/tone.flac"), 5000, TestAudioFiles::sine (441.0, 44100.0, 0.5f));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (temp.file ("s/tone.flac").loadFileAsData (bytes));
    // The frames start after the 42 bytes of "fLaC" and STREAMINFO and any further metadata.
    for (size_t i = 200; i < bytes.getSize(); ++i)
        bytes[i] = (char) (i * 7);
    ASSERT_TRUE (temp.file ("s/tone.flac").replaceWithData (bytes.getData(), bytes.getSize()));
    ASSERT_TRUE (temp.file ("s/silent.ogg").loadFileAsData (bytes));
    bytes[bytes.getSize() - 3] ^= 0x10;
    ASSERT_TRUE (temp.file ("s/broken.ogg").replaceWithData (bytes.getData(), bytes.getSize()));
    for (const char* damaged : { "tone.flac", "broken.ogg" })
    {
        SCOPED_TRACE (damaged);
        temp.file ("s/bad.sfz").replaceWithText ("<region> key=36 sample=" + juce::String (damaged) + "\n");
        EXPECT_EQ (run ({ "import", "s/bad.sfz", "-o", "bad.kci", "--quiet" }), 1);
        EXPECT_NE (err.find ("damaged"), std::string::npos) << err;
        EXPECT_FALSE (temp.file ("bad.kci").exists());
    }
}
