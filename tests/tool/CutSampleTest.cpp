/*
 * Checks that a sample file shorter than its header claims does not stop pack, a dry-run pack or
 * an SFZ import. Each command must succeed and put a warning on stderr that names that file and
 * says it is cut short. Each case rebuilds the kit folder, so no case sees another's files.
 */
#include "ToolTestSupport.h"

namespace
{
/** Cuts `file` to `bytes`, as an interrupted copy leaves it: the header still claims it all. */
void cut (const juce::File& file, int64_t bytes)
{
    // A fatal assertion here returns from this helper only, not from the calling test.
    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    // The new size must be below the current one, so the file is always truncated and never
    // padded.
    ASSERT_LT (bytes, (int64_t) data.getSize());
    ASSERT_TRUE (file.replaceWithData (data.getData(), (size_t) bytes));
}
} // namespace

TEST_F (ToolTest, ASampleCutShortIsWarnedOfWhereverItIsRead)
{
    // The frames present are kept (a kit plays what it has), but the user is told.
    struct Case
    {
        const char* format;
        const char* file;
        std::vector<std::string> command;
    };
    const Case cases[] = {
        { "wav", "kit/snare/hit_2.wav", { "pack", "kit", "-o", "kit.kci", "--force" } },
        { "aiff", "kit/snare/hit_2.aiff", { "pack", "kit", "-o", "kit.kci", "--force" } },
        { "wav", "kit/snare/hit_2.wav", { "pack", "kit", "--dry-run" } },
        { "wav", "kit/snare/hit_2.wav", { "import", "kit/kit.sfz", "-o", "kit.kci", "--force" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.format) + " " + c.command[0] + " " + c.command.back());
        temp.file ("kit").deleteRecursively();
        writeWav ("kit/snare/hit_1.wav", 0.5f);
        ASSERT_TRUE (TestAudioFiles::write (temp.file (c.file), c.format, 44100, 1, 16, 6000,
                                            TestAudioFiles::sine (441.0, 44100.0, 0.4f)));
        // 6000 frames of 16-bit mono is about 12000 bytes of audio, so losing 4000 leaves about
        // two thirds of the frames while the header keeps its length.
        cut (temp.file (c.file), temp.file (c.file).getSize() - 4000);
        // c.file + 4 skips the leading "kit/", so the region's path is taken from the .sfz inside
        // kit.
        temp.file ("kit/kit.sfz").replaceWithText (std::string ("<region> key=36 sample=snare/hit_1.wav\n<region> key=37 sample=")
                                                   + (c.file + 4) + "\n");

        ASSERT_EQ (run (c.command), 0) << err;
        const std::string name = juce::File (c.file).getFileName().toStdString();
        const auto said = err.find ("warning: the sample '");
        ASSERT_NE (said, std::string::npos) << err;
        EXPECT_NE (err.find (name, said), std::string::npos) << err;
        EXPECT_NE (err.find ("cut short", said), std::string::npos) << err;
        // hit_1 is whole, so its name must appear nowhere on stderr.
        EXPECT_EQ (err.find ("hit_1"), std::string::npos) << err;
    }
}
