#include "FolderMapper.h"
#include "TestAudioFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
/** An articulation as the test states it: its name, and each layer's cells by file name. */
struct ExpectedArticulation
{
    std::string name;
    std::vector<std::vector<std::string>> layers; // softest first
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
        {"a file without a marker among marked ones goes below them",
         {"Hat/Hat_vel100.wav", "Hat/Hat.wav"},
         {{"Hat", {{"Hat.wav"}, {"Hat_vel100.wav"}}, false}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestAudioFiles::TempFolder folder;
        for (const auto* path : c.files)
        {
            const auto file = folder.file (path);
            ASSERT_TRUE (file.getParentDirectory().createDirectory());
            ASSERT_TRUE (file.replaceWithText ("not read by the mapper"));
        }

        CSampleMapping mapping;
        std::string problem;
        ASSERT_TRUE (FolderMapper::map (folder.get().getFullPathName().toStdString(), mapping, problem)) << problem;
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

    ASSERT_TRUE (folder.file ("readme.txt").replaceWithText ("text"));
    ASSERT_TRUE (folder.file (".hidden.wav").replaceWithText ("hidden"));
    EXPECT_FALSE (FolderMapper::map (folder.get().getFullPathName().toStdString(), mapping, problem));

    EXPECT_FALSE (FolderMapper::map (folder.file ("missing").getFullPathName().toStdString(), mapping, problem));
    EXPECT_NE (problem.find ("no such folder"), std::string::npos);
}
