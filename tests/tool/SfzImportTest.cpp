#include "AudioFileReader.h"
#include "ToolTestSupport.h"

namespace
{
/** The values of an audio file as the pool would read them, interleaved. */
std::vector<float> fileValues (const std::string& path, int& channels)
{
    CAudioFileReader reader;
    EXPECT_TRUE (reader.read (path.c_str(), 20)) << reader.problem;
    channels = reader.channels;
    return std::vector<float> (reader.values.get(),
                               reader.values.get() + (size_t) reader.frames * (size_t) reader.channels);
}

void expectValuesNear (const std::vector<float>& expected, const std::vector<float>& actual)
{
    ASSERT_EQ (expected.size(), actual.size());
    // The pool keeps 24 bits; a 16-bit file's values come back as they were.
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR (expected[i], actual[i], 1.0e-6f) << "value " << i;
}
} // namespace

class SfzImportTest : public ToolTest
{
protected:
    void writeText (const std::string& relative, const std::string& text)
    {
        temp.file (relative).getParentDirectory().createDirectory();
        ASSERT_TRUE (temp.file (relative).replaceWithText (text));
    }

    /** The pool sample of articulation `a`'s first cell of its first layer. */
    std::vector<float> firstCell (CInstrument& instrument, size_t a)
    {
        return decoded (instrument, slot (instrument, a, 0, 0));
    }
};

TEST_F (SfzImportTest, DefinesAndIncludesAreFollowed)
{
    writeWav ("kit/samples/kick.wav", 0.5f);
    writeWav ("kit/samples/snare.wav", 0.4f);
    // Samples stay relative to the top file's folder; an include to the including file's.
    writeText ("kit/kit.sfz", "#define $KICK 36\n#define $KICKNAME Big kick\n<control> default_path=samples/\n"
                              "#include \"parts/drums.sfz\"\n");
    writeText ("kit/parts/drums.sfz", "<group> key=$KICK group_label=$KICKNAME\n<region> sample=kick.wav\n"
                                      "#include \"more/snare.sfz\"\n");
    writeText ("kit/parts/more/snare.sfz", "#define $SNARE d2\n<group>\n<region> key=$SNARE sample=snare.wav\n");

    ASSERT_EQ (run ({ "import", "kit/kit.sfz", "-o", "kit.kci" }), 0) << err;
    CInstrument instrument (0);
    load (path ("kit.kci"), instrument);
    ASSERT_EQ (instrument.articulations.size(), 2u);
    EXPECT_EQ (instrument.articulations[0].name, "Big kick");
    EXPECT_EQ (instrument.articulations[1].name, "Note 38");
    EXPECT_EQ (instrument.wavePool.GetDisplayName (slot (instrument, 1, 0, 0)), "snare");
}

TEST_F (SfzImportTest, OffsetAndEndKeepThatStretchOfTheSample)
{
    writeWav ("s/tone.wav", 0.5f, 6000);
    const struct
    {
        const char* opcodes;
        size_t first, frames;
    } cases[] = {
        { "", 0, 6000 },
        { "offset=100 end=1099", 100, 1000 }, // end is the last frame kept
        { "offset=5999", 5999, 1 },
        { "end=0", 0, 1 },
        { "offset=2000 end=100000", 2000, 4000 }, // an end past the file's is its end
    };
    std::string text;
    for (size_t i = 0; i < std::size (cases); ++i)
        text += "<region> key=" + std::to_string (36 + i) + " " + cases[i].opcodes + " sample=tone.wav\n";
    writeText ("s/trims.sfz", text);

    ASSERT_EQ (run ({ "import", "s/trims.sfz", "-o", "t.kci", "--quiet" }), 0) << err;
    CInstrument instrument (0);
    load (path ("t.kci"), instrument);
    ASSERT_EQ (instrument.articulations.size(), std::size (cases));
    int channels = 0;
    const auto whole = fileValues (path ("s/tone.wav"), channels);
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].opcodes);
        const auto values = firstCell (instrument, i);
        ASSERT_EQ (values.size(), cases[i].frames);
        expectValuesNear (std::vector<float> (whole.begin() + (long) cases[i].first,
                                              whole.begin() + (long) (cases[i].first + cases[i].frames)),
                          values);
    }
}

TEST_F (SfzImportTest, AHardPannedPairBecomesOneStereoSample)
{
    writeWav ("p/piano_L.wav", 0.3f, 4000);
    writeWav ("p/piano_R.wav", 0.6f, 4000);
    writeWav ("p/alone.wav", 0.2f, 4000);
    // As soundfont tools write a stereo sample; the third region has no partner and stays mono.
    writeText ("p/pair.sfz", "<group> key=60 lovel=0 hivel=127 volume=-3\n"
                             "<region> pan=-100 sample=piano_L.wav\n<region> pan=100 sample=piano_R.wav\n"
                             "<group> key=61\n<region> pan=-100 sample=alone.wav\n"
                             // Sides that differ only in what an instrument does not keep, or in
                             // how a value is written.
                             "<group> key=62\n<region> pan=-100 ampeg_hold=0.001 group_label=L volume=0 "
                             "ampeg_release=0.5 sample=piano_L.wav\n"
                             "<region> pan=100 loop_start=5 group_label=R ampeg_release=.50 sample=piano_R.wav\n");

    ASSERT_EQ (run ({ "import", "p/pair.sfz", "-o", "p.kci" }), 0) << err;
    EXPECT_NE (err.find ("panning"), std::string::npos) << err;
    CInstrument instrument (0);
    load (path ("p.kci"), instrument);
    ASSERT_EQ (instrument.articulations.size(), 3u);
    ASSERT_EQ (instrument.articulations[0].layers[0].ReplyMultyWavesCount(), 1u);
    ASSERT_EQ (instrument.articulations[2].layers[0].ReplyMultyWavesCount(), 1u);
    EXPECT_EQ (slot (instrument, 2, 0, 0), slot (instrument, 0, 0, 0));
    const auto index = slot (instrument, 0, 0, 0);
    ASSERT_TRUE (instrument.wavePool.ReplyWaveData (index)->IsStereo());
    EXPECT_EQ (instrument.wavePool.GetDisplayName (index), "piano_L");

    int channels = 0;
    const auto left = fileValues (path ("p/piano_L.wav"), channels);
    const auto right = fileValues (path ("p/piano_R.wav"), channels);
    std::vector<float> both;
    for (size_t i = 0; i < left.size(); ++i)
        both.insert (both.end(), { left[i], right[i] });
    expectValuesNear (both, decoded (instrument, index));
    EXPECT_FALSE (instrument.wavePool.ReplyWaveData (slot (instrument, 1, 0, 0))->IsStereo());
}

TEST_F (SfzImportTest, RegionsOfOneKeyThatAreOneSampleBecomeOneCell)
{
    writeWav ("t/a.wav", 0.3f, 2000);
    writeWav ("t/b.wav", 0.6f, 2000);
    writeWav ("t/left.wav", 0.3f, 4000);
    writeWav ("t/right.wav", 0.6f, 3000);
    // As soundfont tools write a mono sample spread wide (panned both ways, detuned), a zone that
    // two instruments of a preset share, or a stereo pair of unequal sides with every region's
    // end (its sample's last frame) written out.
    const struct
    {
        const char* regions;
        size_t cells;
        int channels; // of the first cell
    } cases[] = {
        { "<region> pan=-100 tune=10 sample=a.wav\n<region> pan=100 tune=-10 sample=a.wav\n", 1, 1 },
        { "<region> sample=a.wav\n<region> sample=a.wav volume=-3\n", 1, 1 },
        { "<region> sample=a.wav\n<region> sample=b.wav\n<region> sample=a.wav\n", 2, 1 },
        { "<region> sample=a.wav offset=100\n<region> sample=a.wav\n", 2, 1 },
        { "<region> seq_position=1 sample=a.wav\n<region> seq_position=2 sample=a.wav\n", 2, 1 },
        { "<region> pan=-100 end=3999 sample=left.wav\n<region> pan=100 end=2999 sample=right.wav\n", 1, 2 },
        { "<region> pan=-100 end=5000 sample=left.wav\n<region> pan=100 sample=right.wav\n", 1, 2 },
        // Sides cut at different frames are not one sample.
        { "<region> pan=-100 end=1999 sample=left.wav\n<region> pan=100 end=2999 sample=right.wav\n", 2, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.regions);
        writeText ("t/t.sfz", std::string ("<group> key=60\n") + c.regions);
        ASSERT_EQ (run ({ "import", "t/t.sfz", "-o", "t.kci", "--quiet", "--force" }), 0) << err;
        CInstrument instrument (0);
        load (path ("t.kci"), instrument);
        ASSERT_EQ (instrument.articulations.size(), 1u);
        ASSERT_EQ (instrument.articulations[0].layers.size(), 1u);
        EXPECT_EQ (instrument.articulations[0].layers[0].ReplyMultyWavesCount(), c.cells);
        const auto* wave = instrument.wavePool.ReplyWaveData (slot (instrument, 0, 0, 0));
        EXPECT_EQ (wave->channelsCount, c.channels);
        // A pair is as long as its longer side.
        if (c.channels == 2)
        {
            EXPECT_EQ (wave->ReplySamplesCount(), 2u * 4000u);
        }
    }
}

TEST_F (SfzImportTest, ADisabledRegionIsSkippedAndACaseMismatchIsFound)
{
    writeWav ("w/Samples/Kick Hard.WAV", 0.5f);
    writeWav ("w/Samples/cc.wav", 0.5f);
    writeText ("w/win.sfz", "<region> key=36 sample=samples\\kick hard.wav\n"
                            "<region> lokey=40 hikey=-1 sample=Samples/cc.wav\n");

    ASSERT_EQ (run ({ "import", "w/win.sfz", "-o", "w.kci", "--quiet" }), 0) << err;
    EXPECT_NE (err.find ("found as"), std::string::npos) << err;
    EXPECT_NE (err.find ("Kick Hard.WAV"), std::string::npos) << err;
    CInstrument instrument (0);
    load (path ("w.kci"), instrument);
    ASSERT_EQ (instrument.articulations.size(), 1u);
    EXPECT_EQ (instrument.wavePool.GetDisplayName (slot (instrument, 0, 0, 0)), "Kick Hard");
}

TEST_F (SfzImportTest, AnInvalidValueIsAnErrorAtItsPlaceAndNothingIsWritten)
{
    writeWav ("bad/a.wav", 0.5f);
    // 40 kB of text that its #define makes 20 MB.
    std::string runaway = "#define $A " + std::string (1000, 'x') + "\n<region> key=36 sample=a.wav label_cc1=";
    for (int i = 0; i < 20000; ++i)
        runaway += "$A";
    runaway += "\n";
    const struct
    {
        const char* name;
        const char* text;
        const char* place;
        const char* words;
    } cases[] = {
        { "note name", "<group> lovel=0\n<region> key=C#4x sample=a.wav\n", "bad.sfz:2:", "key=C#4x" },
        { "velocities", "<region> key=36\n  lovel=100 hivel=20 sample=a.wav\n", "bad.sfz:2:", "lovel=100 is above" },
        { "number", "<global> volume=loud\n\n<region> key=36 sample=a.wav\n", "bad.sfz:1:", "volume=loud" },
        { "velocity above 127", "<region> key=36 hivel=200 sample=a.wav\n", "bad.sfz:1:", "hivel=200" },
        { "trim", "<region> key=36 offset=500 end=10 sample=a.wav\n", "bad.sfz:1:", "end=10 is before" },
        { "key range", "<region> key=36 lokey=40 sample=a.wav\n", "bad.sfz:1:", "lokey=40 is above hikey=36" },
        { "seq_position", "<region> key=36 seq_position=0 sample=a.wav\n", "bad.sfz:1:", "seq_position=0" },
        { "in an include", "<region> key=36 sample=a.wav\n#include \"inc.sfz\"\n", "inc.sfz:3:", "pan=left" },
        { "include loop", "#include \"loop.sfz\"\n", "loop.sfz:1:", "includes itself" },
        { "missing include", "#include \"nowhere.sfz\"\n", "bad.sfz:1:", "does not exist" },
        { "define without name", "#define KICK 36\n", "bad.sfz:1:", "$NAME" },
        { "deep includes", "#include \"deep1.sfz\"\n", "deep16.sfz:1:", "deeper than 16" },
        { "runaway define", runaway.c_str(), "bad.sfz:2:", "grows past 16 MB" },
    };
    for (int i = 1; i <= 20; ++i)
        writeText ("bad/deep" + std::to_string (i) + ".sfz", "#include \"deep" + std::to_string (i + 1) + ".sfz\"\n");
    writeText ("bad/inc.sfz", "// included\n\n<region> key=37 pan=left sample=a.wav\n");
    writeText ("bad/loop.sfz", "#include \"bad.sfz\"\n");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeText ("bad/bad.sfz", c.text);
        EXPECT_EQ (run ({ "import", "bad/bad.sfz", "-o", "bad.kci" }), 1);
        EXPECT_NE (err.find (c.place), std::string::npos) << err;
        EXPECT_NE (err.find (c.words), std::string::npos) << err;
        EXPECT_FALSE (temp.file ("bad.kci").exists());
    }
}

TEST_F (SfzImportTest, AMissingSampleIsSkippedWithAWarningEvenWhenQuiet)
{
    writeWav ("m/here.wav", 0.5f);
    writeWav ("m/also.wav", 0.4f);
    writeText ("m/m.sfz",
               "<region> key=36 seq_position=1 sample=here.wav\n<region> key=36 seq_position=2 sample=gone.wav\n"
               "<region> key=36 seq_position=3 sample=also.wav\n<region> key=37 sample=gone too.wav\n"
               "<region> key=38 sample=also.wav\n<region> key=38 seq_position=2 sample=gone.wav\n");

    ASSERT_EQ (run ({ "import", "m/m.sfz", "-o", "m.kci", "--quiet" }), 0) << err;
    EXPECT_NE (err.find ("warning: the sample '" + path ("m/gone.wav") + "' does not exist"), std::string::npos) << err;
    EXPECT_NE (err.find ("gone too.wav"), std::string::npos) << err;
    EXPECT_EQ (err.find ("gone.wav'", err.find ("gone.wav'") + 1), std::string::npos) << "told once: " << err;
    EXPECT_EQ (err.find ("reading samples"), std::string::npos) << "progress is silenced";
    CInstrument instrument (0);
    load (path ("m.kci"), instrument);
    ASSERT_EQ (instrument.articulations.size(), 3u);
    // The missing file's cell stays empty; the cells after it keep their places.
    ASSERT_EQ (instrument.articulations[0].layers[0].ReplyMultyWavesCount(), 3u);
    EXPECT_EQ (slot (instrument, 0, 0, 1), kEmptyWaveIdx);
    EXPECT_EQ (instrument.wavePool.GetDisplayName (slot (instrument, 0, 0, 2)), "also");

    // With no sample there at all, there is nothing to import.
    writeText ("m/none.sfz", "<region> key=36 sample=gone.wav\n");
    EXPECT_EQ (run ({ "import", "m/none.sfz", "-o", "none.kci", "--quiet" }), 1);
    EXPECT_FALSE (temp.file ("none.kci").exists());
}

TEST_F (SfzImportTest, KeysThatAreNotTheKitsNotesAreTold)
{
    // Articulation i plays on note 36 + i: regions on other notes move, which the user is told.
    writeWav ("kit/a.wav", 0.5f);
    writeWav ("kit/b.wav", 0.4f);
    struct Case
    {
        const char* first;
        const char* second;
        bool told;
    };
    const Case cases[] = { { "36", "37", false }, { "c2", "c#2", false }, { "36", "38", true }, { "35", "36", true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.first) + " " + c.second);
        writeText ("kit/kit.sfz", std::string ("<region> key=") + c.first + " sample=a.wav\n<region> key=" + c.second
                                      + " sample=b.wav\n");
        ASSERT_EQ (run ({ "import", "kit/kit.sfz", "-o", "kit.kci", "--force" }), 0) << err;
        EXPECT_EQ (err.find ("note 36 + i") != std::string::npos, c.told) << err;
    }
}

TEST_F (SfzImportTest, VelocityRangesThatOverlapAreToldToSoundTogether)
{
    // Both regions sound where their ranges overlap; a layer of a ".kci" plays alone.
    writeWav ("kit/a.wav", 0.5f);
    writeWav ("kit/b.wav", 0.4f);
    struct Case
    {
        const char* second;
        bool told;
    };
    const Case cases[] = { { "lovel=64 hivel=127", false }, { "lovel=0 hivel=127", true }, { "lovel=40 hivel=100", true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.second);
        writeText ("kit/kit.sfz", std::string ("<region> key=36 lovel=0 hivel=63 sample=a.wav\n<region> key=36 ") + c.second
                                      + " sample=b.wav\n");
        ASSERT_EQ (run ({ "import", "kit/kit.sfz", "-o", "kit.kci", "--force" }), 0) << err;
        EXPECT_EQ (err.find ("sound together") != std::string::npos, c.told) << err;
    }
}
