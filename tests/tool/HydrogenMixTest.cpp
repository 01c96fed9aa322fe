#include "AudioFileReader.h"
#include "ToolTestSupport.h"

namespace
{
std::vector<float> fileValues (const std::string& path)
{
    CAudioFileReader reader;
    EXPECT_TRUE (reader.read (path.c_str(), 20)) << reader.problem;
    return std::vector<float> (reader.values.get(), reader.values.get() + reader.frames);
}
} // namespace

TEST_F (ToolTest, HydrogenComponentsSoundTogetherAsOneMixPerLayer)
{
    // Two components (a close and a room microphone, say), each with a soft and a loud layer;
    // the room has one layer for the whole range and is shorter.
    writeWav ("kit/close_soft.wav", 0.2f, 3000);
    writeWav ("kit/close_loud.wav", 0.6f, 3000);
    ASSERT_TRUE (TestAudioFiles::write (temp.file ("kit/room.wav"), "wav", 44100, 1, 16, 2000,
                                        TestAudioFiles::sine (1000.0, 44100.0, 0.5f)));
    temp.file ("kit/drumkit.xml").replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>
<drumkit_info>
  <name>Mics</name>
  <componentList>
    <drumkitComponent><id>0</id><name>Close</name><volume>1</volume></drumkitComponent>
    <drumkitComponent><id>1</id><name>Room</name><volume>0.5</volume></drumkitComponent>
  </componentList>
  <instrumentList>
    <instrument>
      <id>0</id><name>Snare</name><volume>0.9</volume>
      <instrumentComponent>
        <component_id>0</component_id><gain>0.8</gain>
        <layer><filename>close_soft.wav</filename><min>0</min><max>0.5</max><gain>1</gain></layer>
        <layer><filename>close_loud.wav</filename><min>0.5</min><max>1</max><gain>0.5</gain></layer>
      </instrumentComponent>
      <instrumentComponent>
        <component_id>1</component_id><gain>0.6</gain>
        <layer><filename>ROOM.wav</filename><min>0</min><max>1</max><gain>0.5</gain></layer>
      </instrumentComponent>
    </instrument>
    <instrument>
      <id>1</id><name>Tom</name><volume>1</volume>
      <instrumentComponent>
        <component_id>0</component_id><gain>1</gain>
        <layer><filename>tom_close.wav</filename><min>0</min><max>1</max><gain>1</gain></layer>
      </instrumentComponent>
      <instrumentComponent>
        <component_id>1</component_id><gain>0.6</gain>
        <layer><filename>room.wav</filename><min>0</min><max>1</max><gain>0.5</gain></layer>
      </instrumentComponent>
    </instrument>
  </instrumentList>
</drumkit_info>
)");

    ASSERT_EQ (run ({ "import", "kit", "-o", "kit.kci", "--quiet" }), 0) << err;
    CInstrument instrument (0);
    load (path ("kit.kci"), instrument);
    ASSERT_EQ (instrument.articulations.size(), 2u);
    auto& snare = instrument.articulations[0];
    ASSERT_EQ (snare.layers.size(), 2u);
    EXPECT_EQ (snare.layers[1].minVelocity, 64);
    // The gains are in the mix; the row's volume is the instrument's, running with velocity.
    EXPECT_FLOAT_EQ (snare.layers[1].maxVolume, 0.9f);

    const auto room = fileValues (path ("kit/room.wav"));
    const char* closeFiles[] = { "kit/close_soft.wav", "kit/close_loud.wav" };
    const float closeGains[] = { 0.8f * 1.0f, 0.8f * 0.5f };
    const float roomGain = 0.6f * 0.5f * 0.5f; // component, kit volume for it, layer
    for (size_t row = 0; row < 2; ++row)
    {
        SCOPED_TRACE (closeFiles[row]);
        ASSERT_EQ (snare.layers[row].ReplyMultyWavesCount(), 1u) << "components are no round robin";
        const auto close = fileValues (path (closeFiles[row]));
        const auto mix = decoded (instrument, slot (instrument, 0, row, 0));
        ASSERT_EQ (mix.size(), close.size()) << "the mix is as long as its longest part";
        for (size_t i = 0; i < mix.size(); ++i)
        {
            const float expected = closeGains[row] * close[i] + (i < room.size() ? roomGain * room[i] : 0.0f);
            ASSERT_NEAR (mix[i], expected, 1.0e-6f) << "frame " << i;
        }
    }

    // A component whose file is missing is left out of the mix, with a warning; the rest sounds.
    EXPECT_NE (err.find ("warning: the sample '" + path ("kit/tom_close.wav") + "' does not exist"), std::string::npos)
        << err;
    const auto tom = decoded (instrument, slot (instrument, 1, 0, 0));
    ASSERT_EQ (tom.size(), room.size());
    for (size_t i = 0; i < tom.size(); ++i)
        ASSERT_NEAR (tom[i], roomGain * room[i], 1.0e-6f) << "frame " << i;
}
