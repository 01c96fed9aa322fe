#include "Sf2Fixture.h"
#include "ToolTestSupport.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace
{
float fromWord (int64_t word)
{
    return (float) ((double) word / 2147483647.0);
}
} // namespace

class BankImportTest : public ToolTest
{
public:
    void writeBank (const std::string& name, const std::vector<uint8_t>& bytes)
    {
        ASSERT_TRUE (temp.file (name).replaceWithData (bytes.data(), bytes.size()));
    }

    /** Program `program` of `bank` imported on its own, over the last import's file; the tool's
        messages are in `err`. */
    void importProgram (const std::string& bank, size_t program, CInstrument& instrument)
    {
        ASSERT_EQ (run ({ "import", bank, "--program", std::to_string (program), "-o", "one.kci", "--force" }), 0) << err;
        load (path ("one.kci"), instrument);
    }

    /** The first cell of the first layer of articulation 0, which is to be the one sample of its
        layer: `left` and `right` (16-bit values) as its two channels. */
    void expectStereoPair (CInstrument& instrument, const Sf2Fixture::Sample& left, const Sf2Fixture::Sample& right)
    {
        ASSERT_FALSE (instrument.articulations.empty());
        ASSERT_EQ (instrument.articulations[0].layers.size(), 1u);
        ASSERT_EQ (instrument.articulations[0].layers[0].ReplyMultyWavesCount(), 1u);
        const auto index = slot (instrument, 0, 0, 0);
        EXPECT_EQ (instrument.wavePool.GetDisplayName (index), left.name);
        ASSERT_TRUE (instrument.wavePool.ReplyWaveData (index)->IsStereo());
        const auto values = decoded (instrument, index);
        ASSERT_EQ (values.size(), 2 * left.values.size());
        for (size_t i = 0; i < left.values.size(); ++i)
        {
            ASSERT_FLOAT_EQ (values[2 * i], fromWord ((int64_t) left.values[i] * 65536)) << i;
            ASSERT_FLOAT_EQ (values[2 * i + 1], fromWord ((int64_t) right.values[i] * 65536)) << i;
        }
    }
};

TEST_F (BankImportTest, WholeBankWritesOneKciPerPresetNamedByBankProgramAndName)
{
    writeBank ("bank.sf2", Sf2Fixture::twoPresets (3000).bytes());
    ASSERT_EQ (run ({ "import", "bank.sf2", "-o", "out" }), 0) << err;
    EXPECT_EQ (listing(), (std::vector<std::string> { "bank.sf2", "out", "out/000-012 Marimba.kci",
                                                      "out/000-048 Pad_Strings.kci", "out/001-012 Marimba.kci" }));
    for (const char* file : { "out/000-012 Marimba.kci", "out/000-048 Pad_Strings.kci", "out/001-012 Marimba.kci" })
    {
        CInstrument instrument (0);
        load (path (file), instrument);
        EXPECT_FALSE (instrument.articulations.empty()) << file;
    }
}

TEST_F (BankImportTest, ProgramAndBankPickOnePreset)
{
    writeBank ("bank.sf2", Sf2Fixture::twoPresets (3000).bytes());
    struct Case
    {
        std::vector<std::string> options;
        int status;
        size_t articulations; // of the file written, 0 when none is
    };
    // Program 12 of bank 0 maps one zone (the other lies outside the preset's keys); bank 1's maps both.
    const Case cases[] = { { { "--program", "12" }, 0, 1 },
                           { { "--program", "12", "--bank", "1" }, 0, 2 },
                           { { "--program", "48", "--bank", "0" }, 0, 1 },
                           { { "--program", "13" }, 1, 0 },
                           { { "--program", "12", "--bank", "2" }, 1, 0 },
                           { { "--bank", "1" }, 2, 0 },
                           { { "--program", "200" }, 2, 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::PrintToString (c.options));
        temp.file ("one.kci").deleteFile();
        std::vector<std::string> args { "import", "bank.sf2", "-o", "one.kci" };
        args.insert (args.end(), c.options.begin(), c.options.end());
        EXPECT_EQ (run (args), c.status) << err;
        EXPECT_EQ (temp.file ("one.kci").existsAsFile(), c.articulations != 0);
        if (c.articulations == 0)
        {
            EXPECT_FALSE (err.empty());
            continue;
        }
        CInstrument instrument (0);
        load (path ("one.kci"), instrument);
        EXPECT_EQ (instrument.articulations.size(), c.articulations);
    }
    // Other sources have no presets to choose.
    EXPECT_EQ (run ({ "import", "kit.sfz", "--program", "1", "-o", "kit.kci" }), 2);
    EXPECT_NE (err.find ("--program"), std::string::npos) << err;
}

TEST_F (BankImportTest, PresetAndInstrumentZonesIntersectAndAdd)
{
    writeBank ("bank.sf2", Sf2Fixture::twoPresets (3000).bytes());
    CInstrument instrument (0);
    ASSERT_NO_FATAL_FAILURE (importProgram ("bank.sf2", 12, instrument));
    // Keys 60-72 x 50-64 leave 60-64 (played from its lowest key); velocities 0-100 x 20-127 leave 20-100.
    ASSERT_EQ (instrument.articulations.size(), 1u);
    auto& articulation = instrument.articulations[0];
    EXPECT_EQ (articulation.name, "Marimba C4");
    ASSERT_EQ (articulation.layers.size(), 1u);
    EXPECT_EQ (articulation.layers[0].minVelocity, 20);
    // 30 + 30 centibels are 6 dB down; the volume runs with velocity up to the range's top.
    const float gain = (float) std::pow (10.0, -6.0 / 20.0);
    EXPECT_FLOAT_EQ (articulation.layers[0].maxVolume, gain * 101.0f / 127.0f);
    // 0 timecents (1 s) plus 1200 (twice as long) is 2 s.
    EXPECT_NEAR (articulation.layers[0].minReleaseTime, 2.0f, 1e-3f);
}

TEST_F (BankImportTest, LinkedLeftAndRightSamplesAreOneStereoSample)
{
    const auto bank = Sf2Fixture::twoPresets (3000);
    writeBank ("bank.sf2", bank.bytes());
    CInstrument instrument (0);
    ASSERT_NO_FATAL_FAILURE (importProgram ("bank.sf2", 48, instrument));
    ASSERT_EQ (instrument.articulations.size(), 1u);
    ASSERT_EQ (instrument.wavePool.wavesCount, 1u);
    expectStereoPair (instrument, bank.samples[1], bank.samples[2]);
}

TEST_F (BankImportTest, SamplesKeepTheNamesTheBankGivesThem)
{
    // Names that no file could carry as they are, and two samples of one name.
    Sf2Fixture bank;
    bank.samples = { { "Snare #1: rim/hit", Sf2Fixture::ramp (500, 300) },
                     { "Tom", Sf2Fixture::ramp (500, 200) },
                     { "Tom", Sf2Fixture::ramp (500, 100) } };
    Sf2Fixture::Instrument kit { "Kit", {} };
    for (int i = 0; i < 3; ++i)
        kit.zones.push_back ({ i, { { Sf2Fixture::kKeyRange, Sf2Fixture::range (36 + i, 36 + i) } } });
    bank.instruments = { kit };
    bank.presets = { { "Kit", 0, 0, { { 0, {} } } } };
    writeBank ("kit.sf2", bank.bytes());
    CInstrument instrument (0);
    ASSERT_NO_FATAL_FAILURE (importProgram ("kit.sf2", 0, instrument));
    ASSERT_EQ (instrument.articulations.size(), 3u);
    for (size_t a = 0; a < 3; ++a)
    {
        SCOPED_TRACE (a);
        EXPECT_EQ (instrument.articulations[a].name, bank.samples[a].name);
        EXPECT_EQ (instrument.wavePool.GetDisplayName (slot (instrument, a, 0, 0)), bank.samples[a].name);
    }
}

TEST_F (BankImportTest, LeftAndRightSamplesWithoutAWorkingLinkArePairedByTheirPans)
{
    // As some banks hold a stereo sample: each side typed left or right but linked to sample 0,
    // each zone panned hard to its side. A link is only taken when the two sides name each other.
    Sf2Fixture bank;
    bank.samples = { { "Gun", Sf2Fixture::ramp (300, 100) },
                     { "Str L", Sf2Fixture::ramp (2000, 200), 44100, 4, 0 },
                     { "Str R", Sf2Fixture::ramp (2000, -150), 44100, 2, 0 },
                     { "Solo", Sf2Fixture::ramp (2000, 50) } };
    const auto zone = [] (int sample, int key, int pan) {
        return Sf2Fixture::Zone { sample, { { Sf2Fixture::kKeyRange, Sf2Fixture::range (key, key) },
                                            { Sf2Fixture::kPan, (uint16_t) (int16_t) pan } } };
    };
    bank.instruments = { { "Str", { zone (1, 60, -500), zone (2, 60, 500), zone (3, 61, -500) } } };
    bank.presets = { { "Str", 0, 0, { { 0, {} } } } };
    writeBank ("str.sf2", bank.bytes());
    CInstrument instrument (0);
    ASSERT_NO_FATAL_FAILURE (importProgram ("str.sf2", 0, instrument));
    ASSERT_EQ (instrument.articulations.size(), 2u);
    expectStereoPair (instrument, bank.samples[1], bank.samples[2]);
    // A mono sample panned to one side, with no partner, stays mono (and its pan is told dropped).
    EXPECT_FALSE (instrument.wavePool.ReplyWaveData (slot (instrument, 1, 0, 0))->IsStereo());
    EXPECT_NE (err.find ("panning"), std::string::npos) << err;

    // One mono sample panned both ways sounds in the middle: a mono sample, no pan dropped.
    bank.instruments = { { "Str", { zone (3, 60, -500), zone (3, 60, 500) } } };
    writeBank ("mid.sf2", bank.bytes());
    CInstrument middle (0);
    ASSERT_NO_FATAL_FAILURE (importProgram ("mid.sf2", 0, middle));
    EXPECT_EQ (err.find ("panning"), std::string::npos) << err;
    ASSERT_EQ (middle.articulations.size(), 1u);
    ASSERT_EQ (middle.articulations[0].layers[0].ReplyMultyWavesCount(), 1u);
    EXPECT_FALSE (middle.wavePool.ReplyWaveData (slot (middle, 0, 0, 0))->IsStereo());
}

TEST_F (BankImportTest, ASampleThatCannotBeWrittenIsNamedWithItsPreset)
{
    Sf2Fixture bank;
    bank.samples = { { "Empty", {} } };
    bank.instruments = { { "Empty", { { 0, {} } } } };
    bank.presets = { { "Hollow", 0, 0, { { 0, {} } } } };
    writeBank ("hollow.sf2", bank.bytes());
    EXPECT_EQ (run ({ "import", "hollow.sf2", "--program", "0", "-o", "hollow.kci" }), 1);
    EXPECT_NE (err.find ("'hollow.sf2': preset 'Hollow': sample 'Empty' has no frames"), std::string::npos) << err;
    EXPECT_FALSE (temp.file ("hollow.kci").exists());
}

TEST_F (BankImportTest, AttenuationsAddUpWithinTheirRange)
{
    // initialAttenuation runs from 0 to 1440 centibels: a preset's negative one lowers its
    // instrument's, but lifts no sample above full scale.
    Sf2Fixture bank;
    bank.samples = { { "Tone", Sf2Fixture::ramp (500, 100) } };
    const struct
    {
        int preset, instrument;
        double decibels;
    } cases[] = { { 30, 30, -6.0 }, { -100, 0, 0.0 }, { -100, 160, -6.0 }, { 900, 900, -144.0 } };
    for (const auto& c : cases)
    {
        bank.instruments.push_back ({ "Tone", { { 0, { { Sf2Fixture::kAttenuation, (uint16_t) (int16_t) c.instrument } } } } });
        const int instrument = (int) bank.instruments.size() - 1;
        bank.presets.push_back ({ "Tone", (uint16_t) instrument, 0,
                                  { { instrument, { { Sf2Fixture::kAttenuation, (uint16_t) (int16_t) c.preset } } } } });
    }
    writeBank ("tone.sf2", bank.bytes());
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (i);
        CInstrument instrument (0);
        ASSERT_NO_FATAL_FAILURE (importProgram ("tone.sf2", i, instrument));
        EXPECT_FLOAT_EQ (instrument.articulations[0].layers[0].maxVolume, (float) std::pow (10.0, cases[i].decibels / 20.0));
    }
}

TEST_F (BankImportTest, ReleaseTimesBeyondTheLimitOfEveryBankFormatAreCutAndTold)
{
    // 8000 timecents (about 101 s) is within SF2's own range, yet past what any bank keeps;
    // 32767 is what a damaged generator may hold.
    Sf2Fixture bank;
    bank.samples = { { "Tone", Sf2Fixture::ramp (500, 100) } };
    const struct
    {
        int16_t timecents;
        float seconds;
        bool told;
    } cases[] = { { 1200, 2.0f, false }, { 8000, 60.0f, true }, { 32767, 60.0f, true } };
    for (const auto& c : cases)
    {
        bank.instruments.push_back ({ "Tone", { { 0, { { Sf2Fixture::kReleaseVolEnv, (uint16_t) c.timecents } } } } });
        const int instrument = (int) bank.instruments.size() - 1;
        bank.presets.push_back ({ "Tone " + std::to_string (instrument), (uint16_t) instrument, 0, { { instrument, {} } } });
    }
    writeBank ("tone.sf2", bank.bytes());
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (i);
        CInstrument instrument (0);
        ASSERT_NO_FATAL_FAILURE (importProgram ("tone.sf2", i, instrument));
        EXPECT_NEAR (instrument.articulations[0].layers[0].minReleaseTime, cases[i].seconds, 1e-3f);
        // Told of the imported preset only, not of the others in the bank.
        const auto note = "cut to 60 s (Tone " + std::to_string (i) + ")\n";
        EXPECT_EQ (err.find ("cut to 60 s") != std::string::npos, cases[i].told) << err;
        EXPECT_EQ (err.find (note) != std::string::npos, cases[i].told) << err;
    }
}

TEST_F (BankImportTest, AZoneThatPlaysItsSampleAtAnotherPitchIsToldDropped)
{
    // The fixture's samples are recorded at key 60; an instrument plays each at its own pitch.
    constexpr uint16_t kCoarseTune = 51, kFineTune = 52, kRootKey = 58;
    const struct
    {
        int key;
        Sf2Fixture::Generators generators;
        bool pitch;
    } cases[] = {
        { 60, {}, false },
        { 36, {}, true },
        { 36, { { kRootKey, 36 } }, false },
        { 60, { { kFineTune, 12 } }, true },
        { 60, { { kCoarseTune, (uint16_t) (int16_t) -2 } }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        Sf2Fixture bank;
        bank.samples = { { "Tone", Sf2Fixture::ramp (500, 100) } };
        Sf2Fixture::Generators generators { { Sf2Fixture::kKeyRange, Sf2Fixture::range (c.key, c.key) } };
        generators.insert (generators.end(), c.generators.begin(), c.generators.end());
        bank.instruments = { { "Tone", { { 0, generators } } } };
        bank.presets = { { "Tone", 0, 0, { { 0, {} } } } };
        writeBank ("tuned.sf2", bank.bytes());
        ASSERT_EQ (run ({ "import", "tuned.sf2", "--program", "0", "-o", "tuned.kci", "--force" }), 0) << err;
        EXPECT_EQ (err.find ("pitch") != std::string::npos, c.pitch) << err;
    }
}

TEST_F (BankImportTest, TwentyFourBitBankKeepsItsLowBits)
{
    Sf2Fixture bank;
    bank.wide = true;
    // Every value has low bits that 16 bits would lose.
    bank.samples = { { "Wide", Sf2Fixture::ramp (2000, 40000, 0x57), 48000, 1, 0 } };
    bank.instruments = { { "Wide", { { 0, {} } } } };
    bank.presets = { { "Wide", 0, 0, { { 0, {} } } } };
    writeBank ("wide.sf2", bank.bytes());
    CInstrument instrument (0);
    ASSERT_NO_FATAL_FAILURE (importProgram ("wide.sf2", 0, instrument));
    EXPECT_EQ (instrument.sampleRate, 48000u);
    const auto values = decoded (instrument, slot (instrument, 0, 0, 0));
    ASSERT_EQ (values.size(), bank.samples[0].values.size());
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_FLOAT_EQ (values[i], fromWord ((int64_t) bank.samples[0].values[i] * 256)) << i;
}

TEST_F (BankImportTest, DamagedBanksAreRefusedWithAReasonAndNoOutput)
{
    const auto good = Sf2Fixture::twoPresets (3000).bytes();
    struct Case
    {
        const char* name;
        std::function<void (std::vector<uint8_t>&)> damage;
        const char* reason;
    };
    const Case cases[] = {
        { "truncated", [] (auto& b) { b.resize (b.size() / 2); }, "past the end" },
        { "chunk size past the end", [] (auto& b) { Sf2Fixture::put32 (b, Sf2Fixture::find (b, "smpl") - 4, 0x7fffff00); },
          "past the end" },
        { "sample index out of range",
          [] (auto& b) { Sf2Fixture::put16 (b, Sf2Fixture::find (b, "igen") + 2 + 4 * 4, 77); }, "sample 77" },
        { "bag index out of range", [] (auto& b) { Sf2Fixture::put16 (b, Sf2Fixture::find (b, "phdr") + 38 + 24, 999); },
          "bag index 999" },
        { "generator index out of range",
          [] (auto& b) { Sf2Fixture::put16 (b, Sf2Fixture::find (b, "ibag") + 4, 5000); }, "generator index 5000" },
        { "sample end past the data",
          [] (auto& b) { Sf2Fixture::put32 (b, Sf2Fixture::find (b, "shdr") + 24, 1u << 30); }, "outside the sample data" },
        { "not a SoundFont", [] (auto& b) { std::memcpy (b.data() + 8, "WAVE", 4); }, "not a SoundFont" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto bytes = good;
        c.damage (bytes);
        writeBank ("bad.sf2", bytes);
        EXPECT_EQ (run ({ "import", "bad.sf2", "-o", "out" }), 1);
        EXPECT_NE (err.find ("bad.sf2"), std::string::npos) << err;
        EXPECT_NE (err.find (c.reason), std::string::npos) << err;
        EXPECT_EQ (listing(), std::vector<std::string> { "bad.sf2" });
    }
}
