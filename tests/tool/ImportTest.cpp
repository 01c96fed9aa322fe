#include "ToolTestSupport.h"

#include <cmath>

namespace
{
size_t occurrences (const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (auto at = text.find (part); at != std::string::npos; at = text.find (part, at + 1))
        ++count;
    return count;
}
} // namespace

TEST_F (ToolTest, ImportSfzMapsKeysVelocityRangesAndRoundRobins)
{
    writeWav ("kit/samples/k_soft.wav", 0.2f);
    writeWav ("kit/samples/k_hard1.wav", 0.8f);
    writeWav ("kit/samples/k_hard2.wav", 0.7f);
    writeWav ("kit/samples/sn.wav", 0.5f);
    temp.file ("kit/kit.sfz").replaceWithText (R"(// a small kit
<control> default_path=samples/
<global> ampeg_release=0.4
<group> key=c2 group_label=Bass drum
<region> sample=k_soft.wav lovel=0 hivel=79 volume=-6 loop_mode=loop_continuous
<region> sample=k_hard1.wav lovel=80 hivel=127 seq_length=2 seq_position=1 amplitude=50
<region> sample=k_hard2.wav lovel=80 hivel=127 seq_length=2 seq_position=2 amplitude=50 loop_start=10
/* the snare plays on D2 */
<group> lokey=38 hikey=40 ampeg_release=1.5 tune=20
<region> sample=sn.wav
)");

    ASSERT_EQ (run ({ "import", "kit/kit.sfz", "-o", "kit.kci" }), 0) << err;
    // Each kind of dropped feature is named once, however many regions hold it.
    EXPECT_EQ (occurrences (err, "loops"), 1u) << err;
    EXPECT_EQ (occurrences (err, "pitch"), 1u) << err;
    EXPECT_EQ (occurrences (err, "key ranges"), 1u) << err;

    CInstrument instrument (0);
    load (path ("kit.kci"), instrument);
    ASSERT_EQ (instrument.articulations.size(), 2u);

    auto& kick = instrument.articulations[0];
    EXPECT_EQ (kick.name, "Bass drum");
    ASSERT_EQ (kick.layers.size(), 2u);
    EXPECT_EQ (kick.layers[0].minVelocity, 0);
    EXPECT_EQ (kick.layers[1].minVelocity, 80);
    ASSERT_EQ (kick.layers[1].ReplyMultyWavesCount(), 2u);
    EXPECT_EQ (instrument.wavePool.GetDisplayName (slot (instrument, 0, 1, 0)), "k_hard1");
    EXPECT_EQ (instrument.wavePool.GetDisplayName (slot (instrument, 0, 1, 1)), "k_hard2");
    // -6 dB is a gain of 10^(-6/20); the volume runs with velocity up to the next layer's.
    const float gain = (float) std::pow (10.0, -6.0 / 20.0);
    EXPECT_FLOAT_EQ (kick.layers[0].minVolume, 0.0f);
    EXPECT_FLOAT_EQ (kick.layers[0].maxVolume, gain * 80.0f / 127.0f);
    EXPECT_FLOAT_EQ (kick.layers[1].minVolume, 0.5f * 80.0f / 127.0f);
    EXPECT_FLOAT_EQ (kick.layers[1].maxVolume, 0.5f);
    EXPECT_FLOAT_EQ (kick.layers[0].minReleaseTime, 0.4f);
    EXPECT_FLOAT_EQ (kick.layers[1].maxReleaseTime, 0.4f);

    auto& snare = instrument.articulations[1];
    EXPECT_EQ (snare.name, "Note 38");
    ASSERT_EQ (snare.layers.size(), 1u);
    EXPECT_FLOAT_EQ (snare.layers[0].minReleaseTime, 1.5f);
    EXPECT_FLOAT_EQ (snare.ReplyMaxReleaseTime(), 1.5f);
}

TEST_F (ToolTest, ImportHydrogenKitMapsInstrumentsAndVelocityRanges)
{
    writeWav ("kit/kick_a.wav", 0.2f);
    writeWav ("kit/kick_b.wav", 0.3f);
    writeWav ("kit/kick_loud.wav", 0.9f);
    writeWav ("kit/clap.wav", 0.5f);
    temp.file ("kit/drumkit.xml").replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>
<drumkit_info>
  <name>Test kit</name>
  <instrumentList>
    <instrument>
      <id>0</id><name>Kick</name><volume>0.8</volume><gain>1</gain>
      <filterActive>true</filterActive>
      <layer><filename>kick_a.wav</filename><min>0</min><max>0.5</max><gain>1</gain><pitch>0</pitch></layer>
      <layer><filename>kick_b.wav</filename><min>0</min><max>0.5</max><gain>1</gain><pitch>0</pitch></layer>
      <layer><filename>kick_loud.wav</filename><min>0.5</min><max>1</max><gain>0.5</gain><pitch>2</pitch></layer>
    </instrument>
    <instrument>
      <id>1</id><name>Clap</name><volume>1</volume><filename>clap.wav</filename>
    </instrument>
  </instrumentList>
</drumkit_info>
)");

    ASSERT_EQ (run ({ "import", "kit", "-o", "kit.kci" }), 0) << err;
    EXPECT_EQ (occurrences (err, "filters"), 1u) << err;
    EXPECT_EQ (occurrences (err, "pitch"), 1u) << err;

    CInstrument instrument (0);
    load (path ("kit.kci"), instrument);
    ASSERT_EQ (instrument.articulations.size(), 2u);
    auto& kick = instrument.articulations[0];
    EXPECT_EQ (kick.name, "Kick");
    ASSERT_EQ (kick.layers.size(), 2u);
    // Layers sharing a velocity range are the cells of one row.
    ASSERT_EQ (kick.layers[0].ReplyMultyWavesCount(), 2u);
    EXPECT_EQ (instrument.wavePool.GetDisplayName (slot (instrument, 0, 0, 0)), "kick_a");
    EXPECT_EQ (instrument.wavePool.GetDisplayName (slot (instrument, 0, 0, 1)), "kick_b");
    EXPECT_EQ (instrument.wavePool.GetDisplayName (slot (instrument, 0, 1, 0)), "kick_loud");
    EXPECT_EQ (kick.layers[0].minVelocity, 0);
    EXPECT_EQ (kick.layers[1].minVelocity, 64); // 0.5 of 127, rounded
    EXPECT_FLOAT_EQ (kick.layers[0].maxVolume, 0.8f * 64.0f / 127.0f);
    EXPECT_FLOAT_EQ (kick.layers[1].minVolume, 0.4f * 64.0f / 127.0f);
    EXPECT_FLOAT_EQ (kick.layers[1].maxVolume, 0.4f);

    auto& clap = instrument.articulations[1];
    EXPECT_EQ (clap.name, "Clap");
    ASSERT_EQ (clap.layers.size(), 1u);
    EXPECT_EQ (instrument.wavePool.GetDisplayName (slot (instrument, 1, 0, 0)), "clap");
}
