/*
 * Checks that FolderMapper::map turns a folder into articulations, velocity layers and round-robin
 * cells by file names alone, and that SampleName splits one name into a stem, a layer mark and a
 * cell number. Each mapping case writes placeholder files into a fresh temporary folder and maps
 * it. It then compares every articulation's name and orderByLevel flag, and the file names of each
 * layer's cells, in order. A folder holding no audio file, or a path that does not exist, must
 * make map return false and put a reason in the problem text.
 */
#include "FolderMapper.h"
#include "SampleName.h"
#include "TestAudioFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
/** An articulation as the test states it: its name, and each layer's cells by file name. */
struct ExpectedArticulation
{
    // Compared with the mapped articulation's name; in the cases it is the subfolder name for
    // files inside one, and the stem for top-level files.
    std::string name;
    // One inner vector per layer, listing its cells' file names in the order the mapper must
    // produce, for example {"Snare_v1_rr1.wav", "Snare_v1_rr2.wav"} and then {"Snare_v2.wav"}.
    std::vector<std::vector<std::string>> layers; // softest first
    // In the cases this flag is true only where no file carries a layer marker, so each stem
    // becomes a layer of its own.
    bool orderByLevel;
};
} // namespace

TEST (FolderMapperTest, NamesAndFoldersBecomeArticulationsLayersAndCells)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> files; // relative paths; only the names matter to the mapping
        std::vector<ExpectedArticulation> articulations;
    };
    // Besides the expected groups, the first case shows that "notes.txt" yields no articulation,
    // and that Kick is expected before Snare although Snare's files come first in the list.
    const Case cases[] = {
        {"top-level files group by stem; velocity markers order layers, round robins the cells",
         {"Snare_v2.wav", "Snare_v1_rr2.wav", "Snare_v1_rr1.wav", "Kick.wav", "notes.txt"},
         {{"Kick", {{"Kick.wav"}}, false},
          {"Snare", {{"Snare_v1_rr1.wav", "Snare_v1_rr2.wav"}, {"Snare_v2.wav"}}, false}}},
        {"a subfolder is an articulation; dynamics order its layers, trailing numbers its cells",
         {"Piano/C4_ff_2.wav", "Piano/C4_pp.wav", "Piano/C4_ff_1.wav"},
         {{"Piano", {{"C4_pp.wav"}, {"C4_ff_1.wav", "C4_ff_2.wav"}}, false}}},
        {"without a layer marker each stem is a layer, to be put in order by level",
         {"Tom/Low.wav", "Tom/High.flac"},
         {{"Tom", {{"High.flac"}, {"Low.wav"}}, true}}},
        {"a dynamic with a number glued to it is a layer and a round robin, as with a separator",
         {"Tom/tom_ff2.wav", "Tom/tom_pp1.wav", "Tom/tom_ff1.wav", "Tom/tom_pp_2.wav", "tom_mf1.wav", "tom_mf2.wav"},
         {{"Tom", {{"tom_pp1.wav", "tom_pp_2.wav"}, {"tom_ff1.wav", "tom_ff2.wav"}}, false},
          {"tom", {{"tom_mf1.wav", "tom_mf2.wav"}}, false}}},
        {"a file without a marker among marked ones goes below them",
         {"Hat/Hat_vel100.wav", "Hat/Hat.wav"},
         {{"Hat", {{"Hat.wav"}, {"Hat_vel100.wav"}}, false}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestAudioFiles::TempFolder folder;
        // A path may name a subfolder such as "Piano/", so its parent is created before the file.
        // The text content cannot be decoded as audio, which the mapping must not need.
        for (const auto* path : c.files)
        {
            const auto file = folder.file (path);
            ASSERT_TRUE (file.getParentDirectory().createDirectory());
            ASSERT_TRUE (file.replaceWithText ("not read by the mapper"));
        }

        CSampleMapping mapping;
        std::string problem;
        ASSERT_TRUE (FolderMapper::map (folder.get().getFullPathName().toStdString(), mapping, problem)) << problem;
        // ASSERT rather than EXPECT, because on a count mismatch the loop below would index past
        // the end of one of the vectors.
        ASSERT_EQ (mapping.articulations.size(), c.articulations.size());
        for (size_t a = 0; a < c.articulations.size(); ++a)
        {
            const auto& mapped = mapping.articulations[a];
            const auto& expected = c.articulations[a];
            SCOPED_TRACE (expected.name);
            EXPECT_EQ (mapped.name, expected.name);
            EXPECT_EQ (mapped.orderByLevel, expected.orderByLevel);
            ASSERT_EQ (mapped.layers.size(), expected.layers.size());
            for (size_t j = 0; j < expected.layers.size(); ++j)
            {
                std::vector<std::string> names;
                // Only the file-name part of each cell's path is compared, so the result does not
                // depend on where the temporary folder lies.
                for (const auto& cell : mapped.layers[j].cells)
                    names.push_back (
                        juce::File (juce::String::fromUTF8 (cell.file.c_str())).getFileName().toStdString());
                EXPECT_EQ (names, expected.layers[j]) << "layer " << j;
            }
        }
    }
}

TEST (FolderMapperTest, AFolderWithoutAudioFilesIsRefused)
{
    TestAudioFiles::TempFolder folder;
    CSampleMapping mapping;
    std::string problem;
    EXPECT_FALSE (FolderMapper::map (folder.get().getFullPathName().toStdString(), mapping, problem));
    EXPECT_NE (problem.find ("holds no audio file"), std::string::npos);

    // A text file and a dot-prefixed ".hidden.wav" are still not enough for map to succeed; only
    // the return value is checked here, not the reason.
    ASSERT_TRUE (folder.file ("readme.txt").replaceWithText ("text"));
    ASSERT_TRUE (folder.file (".hidden.wav").replaceWithText ("hidden"));
    EXPECT_FALSE (FolderMapper::map (folder.get().getFullPathName().toStdString(), mapping, problem));

    // A missing folder gets its own reason, distinct from the empty-folder one.
    EXPECT_FALSE (FolderMapper::map (folder.file ("missing").getFullPathName().toStdString(), mapping, problem));
    EXPECT_NE (problem.find ("no such folder"), std::string::npos);
}

TEST (SampleNameMarkTest, ADynamicWithANumberIsAMarkAndARoundRobin)
{
    struct Case
    {
        const char* name;
        const char* stem;
        // Expected layer values in the table: pp 2, mp 4, mf 5, ff 7, fff 8, and "v3" gives 3.
        int layer; // 0: none
        long cell; // -1: none
    };
    const Case cases[] = {
        // The glued form reads as the separated one.
        {"tom_ff1", "tom", 7, 1},
        {"tom_ff_1", "tom", 7, 1},
        {"tom_pp2", "tom", 2, 2},
        {"Tom-PP2", "Tom", 2, 2},
        {"snare_fff12", "snare", 8, 12},
        {"hat_mp3", "hat", 4, 3},
        // Nothing else changes meaning.
        {"kick_v3_rr2", "kick", 3, 2},
        {"snare_mf", "snare", 5, -1},
        {"snare_mf_rr2", "snare", 5, 2},
        {"Snare3", "Snare", 0, 3},
        {"hat_open2", "hat_open", 0, 2},
        {"crash_12", "crash", 0, 12},
        {"Ride-2-3", "Ride-2", 0, 3},
        {"808_kick", "808_kick", 0, -1},
        {"ff1", "ff", 0, 1},          // a name of one word keeps it: its number is a cell
        {"Piano_F4", "Piano_F", 0, 4}, // the note F4, not forte
        {"tom_ff1_rr2", "tom_ff1", 0, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const SampleName parsed (c.name);
        EXPECT_EQ (parsed.stem, c.stem);
        EXPECT_EQ (parsed.hasLayer, c.layer != 0);
        // The parsed layer is compared only when hasLayer is set, so a stray value in an unmarked
        // name cannot fail the test; cell is handled the same way below.
        EXPECT_EQ (parsed.hasLayer ? parsed.layer : 0, c.layer);
        EXPECT_EQ (parsed.hasCell, c.cell >= 0);
        EXPECT_EQ (parsed.hasCell ? parsed.cell : -1, c.cell);
    }
}
