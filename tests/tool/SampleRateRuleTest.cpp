// Without --rate an instrument takes the highest rate among its samples, and the tool says
// which rate and which samples it converted: pack and import choose alike.
#include "ToolTestSupport.h"

TEST_F (ToolTest, WithoutARateTheHighestOfTheSamplesIsTakenAndTheConvertedAreNamed)
{
    // The first file by name is the slower one: the first file's rate would be 44100.
    writeWav ("mixed/Tom_01.wav", 0.5f, 4410, 44100.0);
    writeWav ("mixed/Tom_02.wav", 0.4f, 4800, 48000.0);
    temp.file ("mixed.sfz")
        .replaceWithText ("<region> key=36 sample=mixed/Tom_01.wav seq_length=2 seq_position=1\n"
                          "<region> key=36 sample=mixed/Tom_02.wav seq_length=2 seq_position=2\n");

    const std::vector<std::vector<std::string>> commands{
        {"pack", "mixed", "-o", "packed.kci"},
        {"import", "mixed.sfz", "-o", "imported.kci"},
    };
    for (const auto& args : commands)
    {
        SCOPED_TRACE (args[0]);
        ASSERT_EQ (run (args), 0) << err;
        EXPECT_NE (
            err.find ("the instrument is at 48000 Hz, the highest rate of its samples; 1 sample converted to it: "
                      "Tom_01.wav\n"),
            std::string::npos)
            << err;
        EXPECT_EQ (err.find ("Tom_02"), std::string::npos) << err;

        CInstrument instrument (0);
        load (path (args[3]), instrument);
        ASSERT_EQ (instrument.wavePool.wavesCount, 2u);
        for (unsigned long i = 0; i < 2; ++i)
            EXPECT_EQ (instrument.wavePool.ReplyWaveData (i)->sampleRate, 48000u);
    }

    // Asked for a rate, the tool names what it converted to it, and says no more.
    ASSERT_EQ (run ({"pack", "mixed", "-o", "asked.kci", "--rate", "44100"}), 0) << err;
    EXPECT_NE (err.find ("1 sample converted to 44100 Hz: Tom_02.wav\n"), std::string::npos) << err;
    EXPECT_EQ (err.find ("highest"), std::string::npos) << err;
}

TEST_F (ToolTest, ALongListOfConvertedSamplesIsCut)
{
    // 25 samples at 22050 Hz under one at 44100: twenty are named, then how many more.
    for (int i = 1; i <= 25; ++i)
        writeWav ("many/Hit_" + std::to_string (100 + i) + ".wav", 0.3f, 200, 22050.0);
    writeWav ("many/Hit_999.wav", 0.3f, 400, 44100.0);

    ASSERT_EQ (run ({"pack", "many", "-o", "many.kci"}), 0) << err;
    EXPECT_NE (err.find ("25 samples converted to it: Hit_101.wav, "), std::string::npos) << err;
    EXPECT_NE (err.find ("Hit_120.wav and 5 more\n"), std::string::npos) << err;
    EXPECT_EQ (err.find ("Hit_121"), std::string::npos) << err;
}

TEST_F (ToolTest, ConvertedSamplesOfOneNameAreToldApartByTheirFolders)
{
    // Articulations often hold files of the same names: the note must say which were converted.
    writeWav ("kit/kick/hit_1.wav", 0.5f, 4410, 44100.0);
    writeWav ("kit/snare/hit_1.wav", 0.5f, 4410, 44100.0);
    writeWav ("kit/snare/hit_2.wav", 0.5f, 4800, 48000.0);
    writeWav ("kit/tom/low.wav", 0.5f, 4410, 44100.0);

    ASSERT_EQ (run ({"pack", "kit", "-o", "kit.kci"}), 0) << err;
    EXPECT_NE (err.find ("3 samples converted to it: kick/hit_1.wav, snare/hit_1.wav, low.wav\n"), std::string::npos)
        << err;
}
