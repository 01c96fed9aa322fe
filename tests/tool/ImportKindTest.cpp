#include "ToolTestSupport.h"

TEST_F (ToolTest, ASourceOfAKindImportDoesNotReadIsNamedSo)
{
    // Not taken for a Hydrogen kit (then "too big", or "no drumkit_info" of a binary file):
    // the user is told what import reads.
    temp.file ("song.sf3").replaceWithText ("RIFF....sfbk");
    temp.file ("notes.txt").replaceWithText ("<drumkit_info>");
    writeWav ("hit.wav", 0.5f);
    for (const char* source : { "song.sf3", "notes.txt", "hit.wav" })
    {
        SCOPED_TRACE (source);
        EXPECT_EQ (run ({ "import", source, "-o", "out.kci" }), 1);
        EXPECT_NE (err.find (std::string ("'") + source + "' is not a kind import reads"), std::string::npos) << err;
        EXPECT_FALSE (temp.file ("out.kci").exists());
    }
    // A kit's description under another name is still read as one.
    writeWav ("kit/kick.wav", 0.5f);
    temp.file ("kit/my kit.xml")
        .replaceWithText ("<drumkit_info><instrumentList><instrument><name>Kick</name><filename>kick.wav</filename>"
                          "</instrument></instrumentList></drumkit_info>");
    EXPECT_EQ (run ({ "import", "kit/my kit.xml", "-o", "out.kci", "--quiet" }), 0) << err;
}

TEST_F (ToolTest, AFolderWhereAFileBelongsAndTheOtherWayRoundIsNamedSo)
{
    writeWav ("kit/kick/kick.wav", 0.5f);
    ASSERT_EQ (run ({ "pack", "kit", "-o", "kit.kci", "--quiet" }), 0) << err;
    struct Case
    {
        std::vector<std::string> args;
        std::string said;
    };
    const Case cases[] = {
        { { "info", "kit" }, "'kit' is a folder, not an instrument file" },
        { { "extract", "kit", "out" }, "'kit' is a folder, not an instrument file" },
        { { "convert", "kit", "--rate", "48000", "-o", "out.kci" }, "'kit' is a folder, not an instrument file" },
        { { "pack", "kit.kci", "-o", "out.kci" }, "'kit.kci' is a file, not a folder" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args[0]);
        EXPECT_EQ (run (c.args), 1);
        EXPECT_NE (err.find (c.said), std::string::npos) << err;
    }
}
