#include "ToolTestSupport.h"

class ToolFailureTest : public ToolTest
{
protected:
    void SetUp() override
    {
        writeWav ("good/Kick_01.wav", 0.5f);
        ASSERT_EQ (run ({ "pack", "good", "-o", "good.kci", "--quiet" }), 0) << err;

        // Not audio, though named so.
        temp.file ("bad/Snare.wav").replaceWithText ("RIFF, but not really");
        temp.file ("garbage.kci").replaceWithText ("KORVANE COMPRESSED INSTRUMENT, or so it says");
        temp.file ("full").createDirectory();
        temp.file ("full/keep.txt").replaceWithText ("mine");
        temp.file ("missing.sfz").replaceWithText ("<region> sample=nowhere.wav\n");
        temp.file ("broken.sfz").replaceWithText ("<region sample=x.wav\n");
        temp.file ("notkit.xml").replaceWithText ("<something/>");
    }
};

TEST_F (ToolFailureTest, VerifyAcceptsASoundFile)
{
    EXPECT_EQ (run ({ "verify", "good.kci" }), 0) << err;
    EXPECT_TRUE (err.empty()) << err;
}

TEST_F (ToolFailureTest, VerifyRejectsADamagedFile)
{
    // The sound file with its last 20 bytes cut off: the end record is missing.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (temp.file ("good.kci").loadFileAsData (bytes));
    ASSERT_GT (bytes.getSize(), 200u);
    bytes.setSize (bytes.getSize() - 20);
    temp.file ("damaged.kci").replaceWithData (bytes.getData(), bytes.getSize());

    EXPECT_EQ (run ({ "verify", "damaged.kci" }), 1);
    // The editor's words: what is wrong, and at which byte.
    EXPECT_NE (err.find ("damaged at byte "), std::string::npos) << err;
}

TEST_F (ToolFailureTest, EveryCommandFailsWithoutWritingAnything)
{
    const std::vector<std::vector<std::string>> cases {
        { "info", "nothing.kci" },
        { "info", "garbage.kci", "--json" },
        { "verify", "garbage.kci" },
        { "extract", "garbage.kci", "out" },
        { "extract", "good.kci", "full" },
        { "pack", "bad", "-o", "out.kci" },
        { "pack", "nothing", "-o", "out.kci" },
        { "pack", "good", "-o", "out.kci", "--preset", "No such preset" },
        { "pack", "good", "-o", "out.kci", "--rate", "fast" },
        { "pack", "good" },
        { "import", "missing.sfz", "-o", "out.kci" },
        { "import", "broken.sfz", "-o", "out.kci" },
        { "import", "notkit.xml", "-o", "out.kci" },
        { "export-sfz", "garbage.kci", "out" },
        { "export-sfz", "good.kci", "full" },
        { "convert", "garbage.kci", "--rate", "48000", "-o", "out.kci" },
        { "convert", "good.kci", "--rate", "0", "-o", "out.kci" },
        { "convert", "good.kci", "-o", "out.kci" },
        { "info", "good.kci", "--rate", "48000" },
        { "frobnicate", "good.kci" },
        {},
    };

    const auto before = listing();
    for (const auto& args : cases)
    {
        std::string joined;
        for (const auto& a : args)
            joined += a + " ";
        SCOPED_TRACE (joined);
        EXPECT_NE (run (args), 0);
        EXPECT_FALSE (err.empty());
        EXPECT_EQ (listing(), before);
    }
}

TEST_F (ToolFailureTest, AFailedWriteKeepsTheFileThatWasThere)
{
    temp.file ("out.kci").replaceWithText ("the previous instrument");
    EXPECT_NE (run ({ "pack", "bad", "-o", "out.kci" }), 0);
    EXPECT_EQ (temp.file ("out.kci").loadFileAsString(), "the previous instrument");
}
