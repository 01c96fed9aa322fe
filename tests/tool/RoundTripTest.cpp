/*
 * Round-trip tests for the tool's commands, run on an instrument built directly through the
 * CInstrument model. Extract then pack must reproduce the file byte for byte, export-sfz then
 * import must give the same model, convert must change only sample rates, and info --json must
 * describe the instrument. ToolRoundTripTest::makeInstrument writes the source samples and the
 * a.kci that most tests start from. expectSameSlots compares what each slot refers to: name,
 * channel layout and decoded values. expectSameModel adds names, velocities, volumes and release
 * times, compared within float rounding.
 */
#include "KciFile.h"
#include "ToolTestSupport.h"

namespace
{
/** A loaded instrument's samples as the model refers to them: every slot's decoded values. */
void expectSameSlots (CInstrument& a, CInstrument& b)
{
    // Sizes are asserted, not expected, so a mismatch returns from the helper before the loops
    // below index past the shorter vector.
    ASSERT_EQ (a.articulations.size(), b.articulations.size());
    for (size_t i = 0; i < a.articulations.size(); ++i)
    {
        ASSERT_EQ (a.articulations[i].layers.size(), b.articulations[i].layers.size());
        for (size_t j = 0; j < a.articulations[i].layers.size(); ++j)
        {
            auto& layerA = a.articulations[i].layers[j];
            auto& layerB = b.articulations[i].layers[j];
            ASSERT_EQ (layerA.ReplyMultyWavesCount(), layerB.ReplyMultyWavesCount());
            for (unsigned long s = 0; s < layerA.ReplyMultyWavesCount(); ++s)
            {
                SCOPED_TRACE ("articulation " + std::to_string (i) + " layer " + std::to_string (j) + " slot "
                              + std::to_string (s));
                // Only entry 0 of each slot's multy-wave is compared.
                const auto indexA = layerA.ReplyMultyWaveByNumber (s)->ReplyWaveDataIdxByNumber (0);
                const auto indexB = layerB.ReplyMultyWaveByNumber (s)->ReplyWaveDataIdxByNumber (0);
                // An empty slot must be empty in both. Beyond that, the two pool indices are never
                // compared with each other, only what they refer to, so pools numbered in another
                // order still match.
                ASSERT_EQ (indexA == kEmptyWaveIdx, indexB == kEmptyWaveIdx);
                if (indexA == kEmptyWaveIdx)
                    continue;
                EXPECT_EQ (a.wavePool.GetDisplayName (indexA), b.wavePool.GetDisplayName (indexB));
                EXPECT_EQ (a.wavePool.ReplyWaveData (indexA)->IsStereo(), b.wavePool.ReplyWaveData (indexB)->IsStereo());
                EXPECT_TRUE (ToolTest::decoded (a, indexA) == ToolTest::decoded (b, indexB));
            }
        }
    }
}

// The tolerance is the larger of 1e-9 and 4e-7 times |expected|. For 0.9 that is 3.6e-7, and for 0
// it is 1e-9, so a stored 0 must come back as almost exactly 0.
void expectNear (float expected, float actual)
{
    // Single precision: a few units in the last place, relative, or a tiny absolute amount near 0.
    EXPECT_NEAR (actual, expected, std::max (1e-9f, std::abs (expected) * 4e-7f));
}
/** Names, release times, velocities and volumes (within float rounding), then every slot. */
void expectSameModel (CInstrument& a, CInstrument& b)
{
    ASSERT_EQ (a.articulations.size(), b.articulations.size());
    for (size_t i = 0; i < a.articulations.size(); ++i)
    {
        auto& x = a.articulations[i];
        auto& y = b.articulations[i];
        SCOPED_TRACE (x.name);
        EXPECT_EQ (x.name, y.name);
        expectNear (x.ReplyMinReleaseTime(), y.ReplyMinReleaseTime());
        expectNear (x.ReplyMaxReleaseTime(), y.ReplyMaxReleaseTime());
        ASSERT_EQ (x.layers.size(), y.layers.size());
        for (size_t j = 0; j < x.layers.size(); ++j)
        {
            SCOPED_TRACE ("layer " + std::to_string (j));
            EXPECT_EQ (x.layers[j].minVelocity, y.layers[j].minVelocity);
            expectNear (x.layers[j].minVolume, y.layers[j].minVolume);
            expectNear (x.layers[j].maxVolume, y.layers[j].maxVolume);
            expectNear (x.layers[j].minReleaseTime, y.layers[j].minReleaseTime);
            expectNear (x.layers[j].maxReleaseTime, y.layers[j].maxReleaseTime);
        }
    }
    // expectSameSlots repeats the size checks, which lets it also be used on its own, as the
    // extract and gap tests do.
    expectSameSlots (a, b);
}
} // namespace

class ToolRoundTripTest : public ToolTest
{
protected:
    /** An instrument as the editor makes one: two articulations, a stereo sample, a sample used
        twice, an empty slot before a filled one, values a user could not type. */
    void makeInstrument (const std::string& file)
    {
        // kick_hard is stereo with 7000 frames. unused is loaded into the pool first but placed in
        // no slot, and the info test expects it not to be stored.
        writeWav ("src/kick_soft.wav", 0.2f, 5000);
        writeWav ("src/kick_hard.wav", 0.9f, 7000, 44100.0, 2);
        writeWav ("src/snare.wav", 0.5f, 3000);
        writeWav ("src/unused.wav", 0.5f, 3000);

        CInstrument instrument (44100);
        unsigned long soft = 0, hard = 0, snare = 0, unused = 0;
        ASSERT_TRUE (instrument.loadWaveToPool (path ("src/unused.wav").c_str(), unused));
        ASSERT_TRUE (instrument.loadWaveToPool (path ("src/kick_soft.wav").c_str(), soft));
        ASSERT_TRUE (instrument.loadWaveToPool (path ("src/kick_hard.wav").c_str(), hard));
        ASSERT_TRUE (instrument.loadWaveToPool (path ("src/snare.wav").c_str(), snare));
        // The display names differ from the file names: "kick soft" has a space where the file has
        // an underscore. Extract is later expected to name its file after the display name. unused
        // gets no display name.
        instrument.wavePool.SetDisplayName (soft, "kick soft");
        instrument.wavePool.SetDisplayName (hard, "kick_hard");
        instrument.wavePool.SetDisplayName (snare, "snare");

        instrument.articulations.resize (2);
        auto& kick = instrument.articulations[0];
        kick.name = "Kick";
        kick.SetMinReleaseTime (0.25f);
        kick.SetMaxReleaseTime (0.9f);
        // Layer j gets min volume 0.1+0.3j and max volume 0.37+0.41j: 0.1/0.37, 0.4/0.78 and
        // 0.7/1.19. Its max release is 0.5+0.2j: 0.5, 0.7 and 0.9.
        const int velocities[] = { 0, 50, 100 };
        for (unsigned long j = 0; j < 3; ++j)
        {
            kick.SetLayerVelocity (j, velocities[j]);
            kick.SetLayerMinVolume (j, 0.1f + 0.3f * (float) j);
            kick.SetLayerMaxVolume (j, 0.37f + 0.41f * (float) j); // the top one above full scale
            kick.SetMinReleaseTimeForLayer (j, 0.25f);
            kick.SetMaxReleaseTimeForLayer (j, 0.5f + 0.2f * (float) j);
        }
        // The second and third arguments place the wave by layer and slot. Layer 0 holds soft then
        // hard, layer 1 holds soft only in slot 1, and layer 2 holds hard, so soft and hard are
        // each used twice.
        kick.AddWaveIdx (soft, 0, 0, 0);
        kick.AddWaveIdx (hard, 0, 1, 0);
        kick.AddWaveIdx (soft, 1, 1, 0); // slot 0 of layer 1 stays empty
        kick.AddWaveIdx (hard, 2, 0, 0);
        kick.SetMinReleaseTime (0.25f);
        kick.SetMaxReleaseTime (0.9f);

        auto& snareArticulation = instrument.articulations[1];
        snareArticulation.name = "Snare";
        snareArticulation.SetLayerVelocity (0, 0);
        snareArticulation.SetLayerMinVolume (0, 0.0f);
        snareArticulation.SetLayerMaxVolume (0, 1.0f);
        snareArticulation.SetMinReleaseTimeForLayer (0, 0.3f);
        snareArticulation.SetMaxReleaseTimeForLayer (0, 1.0f);
        snareArticulation.SetMinReleaseTime (0.3f);
        snareArticulation.SetMaxReleaseTime (1.0f);
        snareArticulation.AddWaveIdx (snare, 0, 0, 0);

        ASSERT_TRUE (instrument.ConvertInstrument (path (file).c_str()));
    }
};

// Comparing raw bytes catches differences in order, names or streams that the slot comparison at
// the end would not show.
TEST_F (ToolRoundTripTest, ExtractThenPackGivesTheSameFile)
{
    makeInstrument ("a.kci");
    ASSERT_EQ (run ({ "extract", "a.kci", "out", "--quiet" }), 0) << err;
    // The extracted file takes the display name "kick soft", not the source name kick_soft.wav.
    EXPECT_TRUE (temp.file ("out/kick soft.wav").existsAsFile());
    ASSERT_EQ (run ({ "pack", "out", "-o", "b.kci", "--quiet" }), 0) << err;

    // Same samples in the same order, same streams, same articulations: the same bytes.
    juce::MemoryBlock first, second;
    ASSERT_TRUE (temp.file ("a.kci").loadFileAsData (first));
    ASSERT_TRUE (temp.file ("b.kci").loadFileAsData (second));
    EXPECT_TRUE (first == second);

    CInstrument a (0), b (0);
    load (path ("a.kci"), a);
    load (path ("b.kci"), b);
    expectSameSlots (a, b);
}

TEST_F (ToolRoundTripTest, ExportSfzThenImportGivesTheSameModel)
{
    makeInstrument ("a.kci");
    ASSERT_EQ (run ({ "export-sfz", "a.kci", "sfz", "--quiet" }), 0) << err;
    ASSERT_TRUE (temp.file ("sfz/a.sfz").existsAsFile());
    ASSERT_EQ (run ({ "import", "sfz/a.sfz", "-o", "b.kci", "--quiet" }), 0) << err;

    CInstrument a (0), b (0);
    load (path ("a.kci"), a);
    load (path ("b.kci"), b);
    // The rate stored in each file must match, besides the model.
    EXPECT_EQ (KciFile::storedRate (a), KciFile::storedRate (b));
    expectSameModel (a, b);
}

TEST_F (ToolRoundTripTest, ConvertChangesTheRateAndNothingElse)
{
    makeInstrument ("a.kci");
    // Pool order and display names must survive the conversion. Velocity, min volume, max release
    // time and each slot's pool index are compared exactly, not within rounding.
    ASSERT_EQ (run ({ "convert", "a.kci", "--rate", "48000", "-o", "b.kci", "--quiet" }), 0) << err;

    CInstrument a (0), b (0);
    load (path ("a.kci"), a);
    load (path ("b.kci"), b);
    ASSERT_EQ (b.wavePool.wavesCount, a.wavePool.wavesCount);
    for (uint32_t i = 0; i < b.wavePool.wavesCount; ++i)
    {
        EXPECT_EQ (b.wavePool.ReplyWaveData (i)->sampleRate, 48000u);
        EXPECT_EQ (b.wavePool.GetDisplayName (i), a.wavePool.GetDisplayName (i));
    }
    ASSERT_EQ (b.articulations.size(), a.articulations.size());
    for (size_t i = 0; i < a.articulations.size(); ++i)
    {
        EXPECT_EQ (b.articulations[i].name, a.articulations[i].name);
        ASSERT_EQ (b.articulations[i].layers.size(), a.articulations[i].layers.size());
        for (size_t j = 0; j < a.articulations[i].layers.size(); ++j)
        {
            const auto& x = a.articulations[i].layers[j];
            const auto& y = b.articulations[i].layers[j];
            EXPECT_EQ (y.minVelocity, x.minVelocity);
            EXPECT_EQ (y.minVolume, x.minVolume);
            EXPECT_EQ (y.maxReleaseTime, x.maxReleaseTime);
            ASSERT_EQ (y.multyWaves.size(), x.multyWaves.size());
            for (size_t s = 0; s < x.multyWaves.size(); ++s)
                EXPECT_EQ (y.multyWaves[s].waveIdx, x.multyWaves[s].waveIdx);
        }
    }
}

TEST_F (ToolRoundTripTest, InfoJsonDescribesTheInstrument)
{
    makeInstrument ("a.kci");
    ASSERT_EQ (run ({ "info", "a.kci", "--json" }), 0) << err;
    // Only stdout (out) is parsed; notes go to err.
    const auto json = juce::JSON::parse (juce::String::fromUTF8 (out.c_str()));
    EXPECT_EQ ((int) json["rate"], 44100);
    const auto* articulations = json["articulations"].getArray();
    ASSERT_NE (articulations, nullptr);
    ASSERT_EQ (articulations->size(), 2);
    EXPECT_EQ ((*articulations)[0]["name"].toString(), "Kick");
    const auto* layers = (*articulations)[0]["layers"].getArray();
    ASSERT_NE (layers, nullptr);
    ASSERT_EQ (layers->size(), 3);
    // Layer 1 has velocity 50 and two slots. The first is empty, which appears as void in the
    // JSON, and the second is "kick soft", as makeInstrument placed them.
    EXPECT_EQ ((int) (*layers)[1]["velocity"], 50);
    const auto* slots = (*layers)[1]["slots"].getArray();
    ASSERT_NE (slots, nullptr);
    ASSERT_EQ (slots->size(), 2);
    EXPECT_TRUE ((*slots)[0].isVoid()); // the empty slot
    EXPECT_EQ ((*slots)[1]["name"].toString(), "kick soft");
    const auto* samples = json["samples"].getArray();
    ASSERT_NE (samples, nullptr);
    ASSERT_EQ (samples->size(), 3); // the unused sample is not stored
    // Sample 1 has 2 channels and 7000 frames, which is kick_hard.
    EXPECT_EQ ((int) (*samples)[1]["channels"], 2);
    EXPECT_EQ ((int) (*samples)[1]["frames"], 7000);
}

TEST_F (ToolTest, ExportSfzKeepsNamesVolumesAndReleaseTimesThroughImport)
{
    writeWav ("src/a.wav", 0.2f, 3000);
    writeWav ("src/b.wav", 0.7f, 4000, 44100.0, 2);
    writeWav ("src/c.wav", 0.5f, 2000);
    writeWav ("src/d.wav", 0.4f, 2500);
    {
        CInstrument instrument (44100);
        // pool[i] receives the index loadWaveToPool gave files[i].
        unsigned long pool[4] = {};
        const char* files[] = {"src/a.wav", "src/b.wav", "src/c.wav", "src/d.wav"};
        // Names a file name cannot carry, and two samples of one name.
        const char* names[] = {"Kick: hard/1", "Brush \"swept\" (L+R)", "Snare", "Snare"};
        for (size_t i = 0; i < 4; ++i)
        {
            ASSERT_TRUE (instrument.loadWaveToPool (path (files[i]).c_str(), pool[i]));
            instrument.wavePool.SetDisplayName (pool[i], names[i]);
        }
        instrument.articulations.resize (2);
        auto& kick = instrument.articulations[0];
        kick.name = "Kick, dry";
        // The top layer's max volume of 1.7 is above 1. Min release per layer is 0.05, 0.10, 0.15
        // and max release is 0.3, 0.47, 0.64. The articulation-wide 0.15 and 0.64 set below equal
        // the top layer's values.
        const int velocities[] = {0, 40, 90};
        const float minVolumes[] = {0.0f, 0.2f, 0.55f};
        const float maxVolumes[] = {0.13f, 0.61f, 1.7f}; // the top one above full scale
        for (unsigned long j = 0; j < 3; ++j)
        {
            kick.SetLayerVelocity (j, velocities[j]);
            kick.SetLayerMinVolume (j, minVolumes[j]);
            kick.SetLayerMaxVolume (j, maxVolumes[j]);
            kick.SetMinReleaseTimeForLayer (j, 0.05f * (float) (j + 1));
            kick.SetMaxReleaseTimeForLayer (j, 0.3f + 0.17f * (float) j);
        }
        // Layer 0 has three slots (a, c, d), layer 1 has one (b) and layer 2 has two (a, b). So a
        // and b each appear twice, and d, one of the two samples named Snare, is also used by the
        // Snare articulation.
        kick.AddWaveIdx (pool[0], 0, 0, 0);
        kick.AddWaveIdx (pool[2], 0, 1, 0);
        kick.AddWaveIdx (pool[3], 0, 2, 0);
        kick.AddWaveIdx (pool[1], 1, 0, 0);
        kick.AddWaveIdx (pool[0], 2, 0, 0);
        kick.AddWaveIdx (pool[1], 2, 1, 0);
        kick.SetMinReleaseTime (0.15f);
        kick.SetMaxReleaseTime (0.64f);

        auto& snare = instrument.articulations[1];
        snare.name = "Snare";
        snare.SetLayerVelocity (0, 0);
        snare.SetLayerMinVolume (0, 0.0f);
        snare.SetLayerMaxVolume (0, 0.0f); // silent, and stays so
        snare.SetMinReleaseTimeForLayer (0, 1.25f);
        snare.SetMaxReleaseTimeForLayer (0, 1.25f);
        snare.SetMinReleaseTime (1.25f);
        snare.SetMaxReleaseTime (1.25f);
        snare.AddWaveIdx (pool[3], 0, 0, 0);
        ASSERT_TRUE (instrument.ConvertInstrument (path ("a.kci").c_str()));
    }

    ASSERT_EQ (run ({ "export-sfz", "a.kci", "sfz", "--quiet" }), 0) << err;
    juce::String text = temp.file ("sfz/a.sfz").loadFileAsString();
    // Other players hear the volumes: each region carries one in dB.
    EXPECT_TRUE (text.contains ("volume=")) << text;
    EXPECT_FALSE (text.contains ("amplitude=")) << text;
    ASSERT_EQ (run ({ "import", "sfz/a.sfz", "-o", "b.kci", "--quiet" }), 0) << err;

    CInstrument a (0), b (0);
    load (path ("a.kci"), a);
    load (path ("b.kci"), b);
    expectSameModel (a, b);
}

TEST_F (ToolRoundTripTest, ExportSfzThenImportKeepsAnArticulationWithoutSampleInItsPlace)
{
    // Articulation i plays on note 36 + i: one that plays nothing must still hold its note.
    makeInstrument ("a.kci");
    {
        CInstrument gap (0);
        load (path ("a.kci"), gap);
        // An empty articulation is inserted at index 1 of the loaded model, which moves Snare to
        // index 2; the result is written as gap.kci.
        gap.articulations.insert (gap.articulations.begin() + 1, CInstrumentArticulation());
        gap.articulations[1].name = "Unused";
        ASSERT_TRUE (gap.ConvertInstrument (path ("gap.kci").c_str()));
    }
    ASSERT_EQ (run ({ "export-sfz", "gap.kci", "sfz", "--quiet" }), 0) << err;
    ASSERT_EQ (run ({ "import", "sfz/gap.sfz", "-o", "b.kci", "--quiet" }), 0) << err;

    CInstrument a (0), b (0);
    load (path ("gap.kci"), a);
    load (path ("b.kci"), b);
    ASSERT_EQ (b.articulations.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ (a.articulations[i].name, b.articulations[i].name);
    // The imported middle articulation keeps its name and position but has no layers.
    EXPECT_TRUE (b.articulations[1].layers.empty());
    expectSameSlots (a, b);
}
