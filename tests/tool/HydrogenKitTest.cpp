/*
 * Tests importing a Hydrogen drumkit folder. Helpers build drumkit.xml from instrument and layer
 * snippets, the tool imports the folder, and the loaded instrument is checked for articulation
 * order, layer velocity starts and the sample each slot names. The cases cover an instrument with
 * no layers, bad numbers, truncated XML, a layer with an empty file name, and layers whose ranges
 * overlap or hide one another.
 */
#include "ToolTestSupport.h"

namespace
{
/** A kit of `instruments` (each an <instrument> element's inner text). */
std::string kit (const std::string& instruments)
{
    // The kit holds just a name and the instrument list, and the instruments are pasted in as
    // given.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<drumkit_info>\n  <name>Test</name>\n  <instrumentList>\n"
           + instruments + "  </instrumentList>\n</drumkit_info>\n";
}

std::string instrument (const std::string& name, const std::string& layers)
{
    // An empty `layers` gives an instrument with no sample.
    return "    <instrument><name>" + name + "</name><volume>1</volume>" + layers + "</instrument>\n";
}

// The values are kept as text so a case can pass one that is no number; by default a layer spans
// the whole range, 0 to 1.
std::string layer (const std::string& file, const std::string& min = "0", const std::string& max = "1",
                   const std::string& gain = "1")
{
    return "<layer><filename>" + file + "</filename><min>" + min + "</min><max>" + max + "</max><gain>" + gain
           + "</gain></layer>";
}

/** The samples an articulation's slots name. */
size_t samplesOf (CInstrumentArticulation& articulation)
{
    // Counts the slots whose first wave index is not kEmptyWaveIdx, so an articulation with layers
    // but no sample counts 0.
    size_t count = 0;
    for (auto& layer : articulation.layers)
        for (unsigned long s = 0; s < layer.ReplyMultyWavesCount(); ++s)
            count += layer.ReplyMultyWaveByNumber (s)->ReplyWaveDataIdxByNumber (0) != kEmptyWaveIdx ? 1 : 0;
    return count;
}
} // namespace

TEST_F (ToolTest, HydrogenInstrumentWithoutSampleKeepsTheNotesOfTheOthers)
{
    // Hydrogen plays instrument i on note 36 + i, as a kit plays articulation i: an instrument
    // without a sample between two others must not move the later ones down a note.
    writeWav ("kit/kick.wav", 0.5f);
    writeWav ("kit/clap.wav", 0.4f);
    temp.file ("kit/drumkit.xml")
        .replaceWithText (kit (instrument ("Kick", layer ("kick.wav")) + instrument ("Unused", "")
                               + instrument ("Clap", layer ("clap.wav")) + instrument ("Spare", "")));

    ASSERT_EQ (run ({ "import", "kit", "-o", "kit.kci" }), 0) << err;
    EXPECT_NE (err.find ("'Unused'"), std::string::npos) << err;

    CInstrument loaded (0);
    load (path ("kit.kci"), loaded);
    // Instruments without a sample after the last one with a sample take no note.
    ASSERT_EQ (loaded.articulations.size(), 3u);
    // Unused keeps index 1 with no sample, so Clap stays at index 2, the note 36 + 2 = 38 that
    // Hydrogen gives it.
    EXPECT_EQ (loaded.articulations[1].name, "Unused");
    EXPECT_EQ (samplesOf (loaded.articulations[1]), 0u);
    EXPECT_EQ (loaded.articulations[2].name, "Clap");
    EXPECT_EQ (samplesOf (loaded.articulations[2]), 1u);
    EXPECT_EQ (loaded.wavePool.GetDisplayName (slot (loaded, 2, 0, 0)), "clap");
}

TEST_F (ToolTest, HydrogenKitBadTextIsRefusedWithItsPlace)
{
    writeWav ("kit/kick.wav", 0.5f);
    // Halving the text ends it before its closing tags.
    const std::string whole = kit (instrument ("Kick", layer ("kick.wav")));
    struct Case
    {
        const char* what;
        std::string text;
        std::vector<std::string> said;
    };
    // "0.5x" is given as min, so a number followed by text must not be read as 0.5.
    const Case cases[] = {
        { "cut short", whole.substr (0, whole.size() / 2), { "damaged" } },
        { "not a number", kit (instrument ("Kick", layer ("kick.wav", "0", "high"))), { "'Kick'", "max", "high" } },
        { "a number with text after it", kit (instrument ("Kick", layer ("kick.wav", "0.5x"))), { "'Kick'", "min" } },
        { "a gain that is no number", kit (instrument ("Kick", layer ("kick.wav", "0", "1", "loud"))), { "gain" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        temp.file ("kit.kci").deleteFile();
        temp.file ("kit/drumkit.xml").replaceWithText (c.text);
        EXPECT_EQ (run ({ "import", "kit", "-o", "kit.kci" }), 1);
        for (const auto& part : c.said)
            EXPECT_NE (err.find (part), std::string::npos) << err;
        // No case may fall back to the message for a file without drumkit_info; each must tell
        // what is wrong and where.
        EXPECT_EQ (err.find ("no drumkit_info"), std::string::npos) << err;
        // A refused import writes no kit.kci, and the deleteFile at the top of each case removed
        // any earlier one.
        EXPECT_FALSE (temp.file ("kit.kci").exists());
    }
}

TEST_F (ToolTest, HydrogenLayerNamingNoFileIsTold)
{
    writeWav ("kit/soft.wav", 0.2f);
    writeWav ("kit/loud.wav", 0.8f);
    // The middle layer, 0.4 to 0.7, has an empty file name, yet the import must still succeed.
    temp.file ("kit/drumkit.xml")
        .replaceWithText (kit (instrument ("Snare", layer ("soft.wav", "0", "0.4") + layer ("", "0.4", "0.7")
                                                        + layer ("loud.wav", "0.7", "1"))));

    ASSERT_EQ (run ({ "import", "kit", "-o", "kit.kci", "--quiet" }), 0) << err;
    EXPECT_NE (err.find ("warning"), std::string::npos) << err;
    EXPECT_NE (err.find ("'Snare'"), std::string::npos) << err;
}

TEST_F (ToolTest, HydrogenOverlappingLayersPlayWhereTheEarlierOnesLeaveThem)
{
    // Hydrogen plays the first layer, in the kit's order, whose range holds the velocity.
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, const char*>> ranges; // in the kit's order
        std::vector<int> starts;                                 // of the layers, lowest first
        std::vector<size_t> played;                              // the kit's layer of each
    };
    // Starts are velocities on 0 to 127, a fraction f giving f × 127 rounded: 0.3 gives 38, 0.5
    // gives 64, 0.8 gives 102. In the last case, layer 0 takes 0.4 to 0.6 and layer 1 fills around
    // it, so the starts are 0, 51 and 76, played by layers 1, 0 and 1.
    const Case cases[] = {
        { "sharing a start", { { "0", "0.3" }, { "0", "0.5" }, { "0", "0.7" }, { "0", "1" } }, { 0, 38, 64, 89 }, { 0, 1, 2, 3 } },
        { "the whole range last", { { "0", "0.3" }, { "0.3", "0.6" }, { "0.6", "0.8" }, { "0", "1" } }, { 0, 38, 76, 102 },
          { 0, 1, 2, 3 } },
        { "one in the middle first", { { "0.4", "0.6" }, { "0", "1" } }, { 0, 51, 76 }, { 1, 0, 1 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::string layers;
        for (size_t i = 0; i < c.ranges.size(); ++i)
        {
            const std::string name = "layer_" + std::to_string (i);
            // Each file is named after its index in the kit, and that index is what c.played
            // lists.
            writeWav ("kit/" + name + ".wav", 0.2f + 0.2f * (float) i);
            layers += layer (name + ".wav", c.ranges[i].first, c.ranges[i].second);
        }
        temp.file ("kit/drumkit.xml").replaceWithText (kit (instrument ("Hat", layers)));
        // --force because each case writes kit.kci over the one before.
        ASSERT_EQ (run ({ "import", "kit", "-o", "kit.kci", "--quiet", "--force" }), 0) << err;
        // No layer in these cases is covered by earlier ones, so none may be warned of as never
        // playing.
        EXPECT_EQ (err.find ("never plays"), std::string::npos) << err;

        CInstrument loaded (0);
        load (path ("kit.kci"), loaded);
        ASSERT_EQ (loaded.articulations.size(), 1u);
        auto& hat = loaded.articulations[0];
        ASSERT_EQ (hat.layers.size(), c.starts.size());
        for (size_t j = 0; j < c.starts.size(); ++j)
        {
            SCOPED_TRACE (j);
            EXPECT_EQ (hat.layers[j].minVelocity, c.starts[j]);
            EXPECT_GT (hat.layers[j].maxVolume, hat.layers[j].minVolume);
            // The display name is the file name without .wav, so it tells which kit layer fills
            // loaded layer j.
            EXPECT_EQ (loaded.wavePool.GetDisplayName (slot (loaded, 0, j, 0)), "layer_" + std::to_string (c.played[j]));
        }
    }
}

TEST_F (ToolTest, HydrogenLayerHiddenByEarlierOnesIsWarnedOf)
{
    writeWav ("kit/all.wav", 0.5f);
    writeWav ("kit/hidden.wav", 0.3f);
    temp.file ("kit/drumkit.xml")
        .replaceWithText (kit (instrument ("Tom", layer ("all.wav", "0", "1") + layer ("hidden.wav", "0.2", "0.5"))));
    ASSERT_EQ (run ({ "import", "kit", "-o", "kit.kci", "--quiet" }), 0) << err;
    EXPECT_NE (err.find ("warning: instrument 'Tom': the layer of 'hidden.wav'"), std::string::npos) << err;
    CInstrument loaded (0);
    load (path ("kit.kci"), loaded);
    ASSERT_EQ (loaded.articulations.size(), 1u);
    // The hidden layer is dropped, leaving one layer that plays all.wav.
    ASSERT_EQ (loaded.articulations[0].layers.size(), 1u);
    EXPECT_EQ (loaded.wavePool.GetDisplayName (slot (loaded, 0, 0, 0)), "all");
}
