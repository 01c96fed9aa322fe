/*
 * Tests how pack turns a folder of samples into an instrument. Name markers choose the layer and
 * round-robin slot, unmarked files are ordered by measured level, --dry-run prints without
 * writing, --rate resamples, and folder links are followed except back up the tree. Each result is
 * checked by loading the written .kci into a CInstrument and reading articulations, layers and
 * wave pool names through ToolTest::slot. Expected volumes are not fixed numbers: they are
 * recomputed with CLayerMath and CWaveLevel from the loaded samples, so the test checks that pack
 * agrees with that law.
 */
#include "LayerMath.h"
#include "SampleName.h"
#include "ToolTestSupport.h"
#include "WaveLevel.h"

namespace
{
std::string nameOf (CInstrument& instrument, unsigned long index)
{
    return instrument.wavePool.GetDisplayName (index);
}

/** The volumes the editor's law gives an articulation of `instrument`, bottom layer first. */
void expectedVolumes (CInstrument& instrument, size_t a, std::vector<float>& minVolumes, std::vector<float>& maxVolumes)
{
    auto& articulation = instrument.articulations[a];
    // Columns is the widest layer's slot count. Every layer's summed level is divided by that
    // width, even where it has fewer samples: Kick's top row, with one sample of level L in a grid
    // two wide, gives L/2.
    size_t columns = 0;
    for (auto& layer : articulation.layers)
        columns = std::max (columns, (size_t) layer.ReplyMultyWavesCount());
    std::vector<float> levels, velocities;
    // Rows are walked from last to first, so levels and velocities reach VolumesFromLevels top
    // layer first. The reversals after it put index j back in line with layers[j].
    for (size_t r = articulation.layers.size(); r-- > 0;)
    {
        auto& layer = articulation.layers[r];
        float sum = 0.0f;
        for (unsigned long s = 0; s < layer.ReplyMultyWavesCount(); ++s)
            sum += CWaveLevel::Measure (*instrument.wavePool.ReplyWaveData (ToolTest::slot (instrument, a, r, s)));
        levels.push_back (sum / (float) columns);
        velocities.push_back ((float) layer.minVelocity);
    }
    CLayerMath::VolumesFromLevels (levels, velocities, minVolumes, maxVolumes);
    std::reverse (minVolumes.begin(), minVolumes.end());
    std::reverse (maxVolumes.begin(), maxVolumes.end());
}
} // namespace

// Layer and cell are compared only where the case expects that marker. For example, "Snare mf 01"
// gives stem Snare, layer 5 and cell 1. "Hat_pp" gives layer 2 and no cell. "hit_soft" and "42"
// keep their whole name as the stem.
TEST (SampleNameTest, MarkersAreReadFromTheEndOfTheName)
{
    struct Case
    {
        const char* name;
        const char* stem;
        bool hasLayer;
        int layer;
        bool hasCell;
        long cell;
    };
    const Case cases[] = {
        { "Kick_v3_rr2", "Kick", true, 3, true, 2 },  { "Tom-vel100-2", "Tom", true, 100, true, 2 },
        { "Snare mf 01", "Snare", true, 5, true, 1 }, { "Hat_pp", "Hat", true, 2, false, 0 },
        { "Snare3", "Snare", false, 0, true, 3 },     { "Crash_12", "Crash", false, 0, true, 12 },
        { "hit_soft", "hit_soft", false, 0, false, 0 }, { "Vox", "Vox", false, 0, false, 0 },
        { "42", "42", false, 0, false, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const SampleName parsed (c.name);
        EXPECT_EQ (parsed.stem, c.stem);
        EXPECT_EQ (parsed.hasLayer, c.hasLayer);
        if (c.hasLayer)
        {
            EXPECT_EQ (parsed.layer, c.layer);
        }
        EXPECT_EQ (parsed.hasCell, c.hasCell);
        if (c.hasCell)
        {
            EXPECT_EQ (parsed.cell, c.cell);
        }
    }
}

TEST_F (ToolTest, PackMapsLayerAndRoundRobinMarkers)
{
    writeWav ("kit/Kick_v1_rr2.wav", 0.2f);
    writeWav ("kit/Kick_v1_rr1.wav", 0.25f);
    writeWav ("kit/Kick_v2_01.wav", 0.8f);
    writeWav ("kit/Hat/Hat_pp.wav", 0.1f);
    writeWav ("kit/Hat/Hat_ff.wav", 0.7f);
    writeWav ("kit/Hat/Hat_mf.wav", 0.4f);

    ASSERT_EQ (run ({ "pack", "kit", "-o", "kit.kci", "--preset", "Long", "--quiet" }), 0) << err;
    // Under --quiet only what the user must know: the rate the instrument took.
    EXPECT_EQ (err, "kcitool: note: the instrument is at 44100 Hz, the highest rate of its samples\n");

    CInstrument instrument (0);
    load (path ("kit.kci"), instrument);
    // The subfolder kit/Hat gives the Hat articulation at index 0, and the loose Kick files at the
    // top of kit are grouped under their stem at index 1.
    ASSERT_EQ (instrument.articulations.size(), 2u);

    auto& hat = instrument.articulations[0];
    EXPECT_EQ (hat.name, "Hat");
    ASSERT_EQ (hat.layers.size(), 3u);
    // Layers follow the dynamic markers pp, mf, ff. Sorting by file name would have given ff, mf,
    // pp.
    const char* hatOrder[] = { "Hat_pp", "Hat_mf", "Hat_ff" };
    const int hatVelocities[] = { 0, 42, 84 }; // as "Auto" spreads three rows
    for (size_t j = 0; j < 3; ++j)
    {
        EXPECT_EQ (nameOf (instrument, slot (instrument, 0, j, 0)), hatOrder[j]);
        EXPECT_EQ (hat.layers[j].minVelocity, hatVelocities[j]);
    }

    auto& kick = instrument.articulations[1];
    EXPECT_EQ (kick.name, "Kick");
    ASSERT_EQ (kick.layers.size(), 2u);
    // Kick_v1_rr1 and Kick_v1_rr2 share the bottom layer as two slots ordered by their rr numbers,
    // though rr2 was written first. Kick_v2_01 fills the first cell of the top layer.
    ASSERT_EQ (kick.layers[0].ReplyMultyWavesCount(), 2u);
    EXPECT_EQ (nameOf (instrument, slot (instrument, 1, 0, 0)), "Kick_v1_rr1");
    EXPECT_EQ (nameOf (instrument, slot (instrument, 1, 0, 1)), "Kick_v1_rr2");
    EXPECT_EQ (nameOf (instrument, slot (instrument, 1, 1, 0)), "Kick_v2_01");
    EXPECT_EQ (kick.layers[0].minVelocity, 0);
    // With two rows the top one starts at velocity 63, as the dry-run listing also shows.
    EXPECT_EQ (kick.layers[1].minVelocity, 63);

    // Volumes by the editor's law over the grid (the top row of Kick has one of two cells
    // filled); release times from the "Long" preset: 0.6 / 1.2 at the bottom, 0.6 / 2.0 on top.
    for (size_t a = 0; a < 2; ++a)
    {
        std::vector<float> minVolumes, maxVolumes;
        expectedVolumes (instrument, a, minVolumes, maxVolumes);
        auto& articulation = instrument.articulations[a];
        for (size_t j = 0; j < articulation.layers.size(); ++j)
        {
            SCOPED_TRACE (articulation.name + " layer " + std::to_string (j));
            EXPECT_EQ (articulation.layers[j].minVolume, minVolumes[j]);
            EXPECT_EQ (articulation.layers[j].maxVolume, maxVolumes[j]);
        }
        EXPECT_FLOAT_EQ (articulation.layers.front().minReleaseTime, 0.6f);
        EXPECT_FLOAT_EQ (articulation.layers.front().maxReleaseTime, 1.2f);
        EXPECT_FLOAT_EQ (articulation.layers.back().maxReleaseTime, 2.0f);
        EXPECT_FLOAT_EQ (articulation.ReplyMinReleaseTime(), 0.6f);
        EXPECT_FLOAT_EQ (articulation.ReplyMaxReleaseTime(), 2.0f);
    }
    EXPECT_FLOAT_EQ (hat.layers[1].maxReleaseTime, 1.6f); // halfway between 1.2 and 2.0
    // The bottom Kick layer must get a range of volumes, not one value.
    EXPECT_GT (kick.layers[0].maxVolume, kick.layers[0].minVolume);
}

// Without markers the Tom files are ordered quietest first by the level they were written at (b
// 0.1, c 0.5, a 0.9), regardless of their names.
TEST_F (ToolTest, PackWithoutMarkersOrdersLayersByLevel)
{
    writeWav ("toms/Tom/a.wav", 0.9f);
    writeWav ("toms/Tom/b.wav", 0.1f);
    writeWav ("toms/Tom/c.wav", 0.5f);

    ASSERT_EQ (run ({ "pack", "toms", "-o", "toms.kci", "--quiet" }), 0) << err;
    CInstrument instrument (0);
    load (path ("toms.kci"), instrument);
    ASSERT_EQ (instrument.articulations.size(), 1u);
    ASSERT_EQ (instrument.articulations[0].layers.size(), 3u);
    EXPECT_EQ (nameOf (instrument, slot (instrument, 0, 0, 0)), "b");
    EXPECT_EQ (nameOf (instrument, slot (instrument, 0, 1, 0)), "c");
    EXPECT_EQ (nameOf (instrument, slot (instrument, 0, 2, 0)), "a");
    // The editor's default release values: 0.3 / 0.5 at the bottom, 0.3 / 1.0 on top.
    EXPECT_FLOAT_EQ (instrument.articulations[0].layers[0].maxReleaseTime, 0.5f);
    EXPECT_FLOAT_EQ (instrument.articulations[0].layers[2].maxReleaseTime, 1.0f);
}

TEST_F (ToolTest, PackDryRunPrintsTheMappingAndWritesNothing)
{
    writeWav ("toms/Tom/loud.wav", 0.9f);
    writeWav ("toms/Tom/soft.wav", 0.1f);
    // Taken before the run so that any file the dry run wrote, the .kci included, shows up as a
    // difference.
    const auto before = listing();

    ASSERT_EQ (run ({ "pack", "toms", "-o", "toms.kci", "--dry-run", "--quiet" }), 0) << err;
    EXPECT_EQ (listing(), before);
    // Each printed line gives the layer index, its lowest velocity and its file, with soft.wav at
    // the bottom by level.
    const auto soft = out.find ("layer 0: velocity 0, soft.wav");
    const auto loud = out.find ("layer 1: velocity 63, loud.wav");
    EXPECT_NE (soft, std::string::npos) << out;
    EXPECT_NE (loud, std::string::npos) << out;
}

TEST_F (ToolTest, PackConvertsEverySampleToTheAskedRate)
{
    // one.wav is mono at 44100 Hz and two.wav is stereo at 48000 Hz; both last a tenth of a
    // second, and neither is at 32000, so both are converted.
    writeWav ("s/one.wav", 0.5f, 4410, 44100.0);
    writeWav ("s/two.wav", 0.5f, 4800, 48000.0, 2);

    ASSERT_EQ (run ({ "pack", "s", "-o", "s.kci", "--rate", "32000", "--quiet" }), 0) << err;
    CInstrument instrument (0);
    load (path ("s.kci"), instrument);
    ASSERT_EQ (instrument.wavePool.wavesCount, 2u);
    for (unsigned long i = 0; i < 2; ++i)
    {
        const auto* wave = instrument.wavePool.ReplyWaveData (i);
        EXPECT_EQ (wave->sampleRate, 32000u);
        // A tenth of a second at any rate is about 3200 frames at 32000 Hz (a little less:
        // the converter's filter tail is not appended).
        const auto frames = wave->ReplySamplesCount() / (wave->IsStereo() ? 2u : 1u);
        EXPECT_GT (frames, 3100u);
        EXPECT_LE (frames, 3200u);
    }
}

TEST_F (ToolTest, PackFollowsALinkToAFolderButNotOneBackUp)
{
    // A link to a folder of shared samples is followed; one to a folder above it would have
    // the same samples found again and again, as deep as paths go.
    writeWav ("kit/kick/kick.wav", 0.5f);
    writeWav ("shared/snare.wav", 0.4f);
    // kit/snare is made a link to shared, which adds a snare articulation. kit/kick/again is made
    // a link to kit, an ancestor of itself, which must not be walked into.
    ASSERT_TRUE (temp.file ("shared").createSymbolicLink (temp.file ("kit/snare"), true));
    ASSERT_TRUE (temp.file ("kit").createSymbolicLink (temp.file ("kit/kick/again"), true));

    ASSERT_EQ (run ({ "pack", "kit", "-o", "kit.kci", "--quiet" }), 0) << err;
    CInstrument instrument (0);
    load (path ("kit.kci"), instrument);
    ASSERT_EQ (instrument.articulations.size(), 2u);
    EXPECT_EQ (instrument.articulations[0].name, "kick");
    EXPECT_EQ (instrument.articulations[1].name, "snare");
    // Two waves in the pool show that kick.wav was not found a second time through the again link.
    EXPECT_EQ (instrument.wavePool.wavesCount, 2u);
}
