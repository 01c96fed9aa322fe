/*
 * Tests how the tool fails. Commands given missing, damaged or misleading inputs must exit
 * non-zero, say why on stderr and leave the working folder unchanged. An existing output is
 * replaced only with --force, and never when it names one of the inputs. A folder that holds files
 * is written into only with --force. The fixture packs one good instrument and lays out bad files
 * before each test, and expectRefused compares every file's text before and after each refused
 * command.
 */
#include "ToolTestSupport.h"

#include <map>

#include <unistd.h>

// Every test starts from good.kci packed from good/, plus files whose names or first bytes promise
// a format their content does not keep.
class ToolFailureTest : public ToolTest
{
protected:
    void SetUp() override
    {
        writeWav ("good/Kick_01.wav", 0.5f);
        // A fatal failure in SetUp skips the test body, and most cases need good.kci.
        ASSERT_EQ (run ({ "pack", "good", "-o", "good.kci", "--quiet" }), 0) << err;

        // Not audio, though named so.
        ASSERT_TRUE (temp.file ("bad").createDirectory());
        ASSERT_TRUE (temp.file ("bad/Snare.wav").replaceWithText ("RIFF, but not really"));
        temp.file ("garbage.kci").replaceWithText ("KORVANE COMPRESSED INSTRUMENT, or so it says");
        // full holds a file of the user's, so a command writing there meets a folder that is not
        // empty.
        temp.file ("full").createDirectory();
        temp.file ("full/keep.txt").replaceWithText ("mine");
        // The region names a sample that does not exist.
        temp.file ("missing.sfz").replaceWithText ("<region> sample=nowhere.wav\n");
        // The region tag has no closing '>'.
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
    // Above 200 bytes, so the 20-byte cut still leaves more than 180 bytes to read.
    ASSERT_GT (bytes.getSize(), 200u);
    bytes.setSize (bytes.getSize() - 20);
    temp.file ("damaged.kci").replaceWithData (bytes.getData(), bytes.getSize());

    // Status 1: the line is well formed, and the file itself is refused.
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

    // Taken once: after every case, listing() must return exactly what it returned before the
    // first one.
    const auto before = listing();
    for (const auto& args : cases)
    {
        std::string joined;
        for (const auto& a : args)
            joined += a + " ";
        SCOPED_TRACE (joined);
        // Only a non-zero status is asked here, so both a wrong line and a failed run count.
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
    // Allowed to replace it, the command fails later, at the damaged sample: the file stays.
    EXPECT_EQ (run ({ "pack", "bad", "-o", "out.kci", "--force" }), 1);
    // The error names the damaged sample, so this run got past the existing output and failed
    // while reading.
    EXPECT_NE (err.find ("Snare.wav"), std::string::npos) << err;
    // The old text is intact, so nothing written before the failure reached out.kci.
    EXPECT_EQ (temp.file ("out.kci").loadFileAsString(), "the previous instrument");
}

namespace
{
// A command line that must be refused, and a part of the message expected on stderr.
struct RefusedCase
{
    std::vector<std::string> args;
    std::string inErr;
};

/** Every file of the folder with its bytes: a refused command must leave all of them. */
std::map<std::string, juce::String> contents (const juce::File& folder)
{
    // Keys are paths relative to the folder, so two maps are equal only when the same files hold
    // the same text.
    std::map<std::string, juce::String> files;
    // The true argument walks subfolders too, and findFiles lists files, not folders.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        files[entry.getFile().getRelativePathFrom (folder).toStdString()] = entry.getFile().loadFileAsString();
    return files;
}

// The SCOPED_TRACE label: every argument followed by a space.
std::string joined (const std::vector<std::string>& args)
{
    std::string text;
    for (const auto& a : args)
        text += a + " ";
    return text;
}
} // namespace

/** Each case fails with exit 1 and its words, and leaves every file of the folder as it was. */
void expectRefused (ToolTest& test, const std::vector<RefusedCase>& cases)
{
    // Taken once, so every case is compared with the folder as it was before any case ran.
    const auto before = contents (test.temp.get());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (joined (c.args));
        // Status 1, which the other tests give a well-formed line that fails, not the 2 they give
        // a wrong line.
        EXPECT_EQ (test.run (c.args), 1) << test.err;
        EXPECT_NE (test.err.find (c.inErr), std::string::npos) << test.err;
        EXPECT_EQ (contents (test.temp.get()), before);
    }
}

TEST_F (ToolFailureTest, AnExistingOutputIsReplacedOnlyWithForceAndNeverWhenItIsAnInput)
{
    temp.file ("old.kci").replaceWithText ("the previous instrument");
    temp.file ("old.wav").replaceWithText ("the previous render");
    temp.file ("kick.sfz").replaceWithText ("<region> sample=good/Kick_01.wav\n");
    // Other names for the sample that pack reads: a symbolic link and a hard link.
    ASSERT_TRUE (temp.file ("good/Kick_01.wav").createSymbolicLink (temp.file ("link.wav"), true));
    // hard.wav is the same file as good/Kick_01.wav under another path, so it cannot be matched to
    // the input by its name.
    ASSERT_EQ (::link (path ("good/Kick_01.wav").c_str(), path ("hard.wav").c_str()), 0);

    // First each writing command without --force. Then, with --force, an output that is an input
    // by its plain path, by a path through "..", by a symbolic link and by a hard link. Last, a
    // file where a folder is wanted and a folder where a file is wanted.
    const std::vector<RefusedCase> cases = {
        { { "pack", "good", "-o", "old.kci" }, "'old.kci' exists; not overwritten (--force replaces it)" },
        { { "import", "kick.sfz", "-o", "old.kci" }, "exists; not overwritten" },
        { { "convert", "good.kci", "--rate", "48000", "-o", "old.kci" }, "exists; not overwritten" },
        { { "render", "good.kci", "--midi", "none.mid", "-o", "old.wav" }, "exists; not overwritten" },
        { { "pack", "good", "-o", "good/Kick_01.wav", "--force" }, "is one of the inputs" },
        { { "pack", "good", "-o", "good/../good/Kick_01.wav", "--force" }, "is one of the inputs" },
        { { "pack", "good", "-o", "link.wav", "--force" }, "is one of the inputs" },
        { { "pack", "good", "-o", "hard.wav", "--force" }, "is one of the inputs" },
        { { "import", "kick.sfz", "-o", "kick.sfz", "--force" }, "is one of the inputs" },
        { { "import", "kick.sfz", "-o", "hard.wav", "--force" }, "is one of the inputs" },
        { { "convert", "good.kci", "--rate", "48000", "-o", "good.kci", "--force" }, "is one of the inputs" },
        { { "render", "good.kci", "--midi", "old.wav", "-o", "old.wav", "--force" }, "is one of the inputs" },
        { { "render", "good.kci", "--midi", "none.mid", "-o", "good.kci", "--force" }, "is one of the inputs" },
        { { "extract", "good.kci", "good.kci", "--force" }, "is one of the inputs" },
        { { "export-sfz", "good.kci", "old.kci", "--force" }, "already exists and is not a folder" },
        { { "pack", "good", "-o", "full", "--force" }, "'full' is a folder" },
    };
    expectRefused (*this, cases);

    // With --force and an output that is no input, old.kci becomes a real instrument holding the
    // one sample of good/.
    ASSERT_EQ (run ({ "pack", "good", "-o", "old.kci", "--force", "--quiet" }), 0) << err;
    CInstrument instrument (0);
    load (path ("old.kci"), instrument);
    EXPECT_EQ (instrument.wavePool.wavesCount, 1u);
}

TEST_F (ToolFailureTest, AFolderWithFilesIsWrittenIntoOnlyWithForce)
{
    temp.file ("full/Kick_01.wav").replaceWithText ("an older export");
    temp.file ("full/good.sfz").replaceWithText ("an older sfz");
    // Both commands must refuse full, which holds keep.txt and files named as they would write
    // them.
    for (const auto* command : { "extract", "export-sfz" })
    {
        SCOPED_TRACE (command);
        EXPECT_EQ (run ({ command, "good.kci", "full" }), 1);
        EXPECT_NE (err.find ("--force writes into it"), std::string::npos) << err;
        EXPECT_EQ (temp.file ("full/Kick_01.wav").loadFileAsString(), "an older export");
    }

    // extract runs first and export-sfz second, both into the same folder.
    ASSERT_EQ (run ({ "extract", "good.kci", "full", "--force", "--quiet" }), 0) << err;
    ASSERT_EQ (run ({ "export-sfz", "good.kci", "full", "--force", "--quiet" }), 0) << err;
    // The written files replaced those of their names; the others stayed, and nothing of the
    // staging is left.
    EXPECT_EQ (temp.file ("full/keep.txt").loadFileAsString(), "mine");
    EXPECT_TRUE (temp.file ("full/Kick_01.wav").loadFileAsString().startsWith ("RIFF"));
    EXPECT_TRUE (temp.file ("full/good.sfz").loadFileAsString().contains ("<region>"));
    // No name anywhere in the listing may contain kcitool-partial.
    for (const auto& name : listing())
        EXPECT_EQ (name.find ("kcitool-partial"), std::string::npos) << name;

    // What pack reads back from the extracted files is the instrument.
    temp.file ("full/keep.txt").deleteFile();
    temp.file ("full/good.sfz").deleteFile();
    ASSERT_EQ (run ({ "pack", "full", "-o", "again.kci", "--quiet" }), 0) << err;
    CInstrument instrument (0);
    load (path ("again.kci"), instrument);
    EXPECT_EQ (instrument.wavePool.wavesCount, 1u);
}

TEST_F (ToolFailureTest, AWriteThatCannotBeDoneSaysWhy)
{
    // A device is no file to replace, whoever runs the test (root may write anywhere else).
    std::vector<RefusedCase> cases = {
        { { "pack", "good", "-o", "/dev/full", "--force" }, "cannot write '/dev/full': it is a device, not a file" },
        { { "convert", "good.kci", "--rate", "48000", "-o", "/dev/full", "--force" }, "it is a device, not a file" },
        { { "render", "good.kci", "--midi", "none.mid", "-o", "/dev/full", "--force" }, "it is a device, not a file" },
        { { "pack", "good", "-o", "nowhere/out.kci" }, "does not exist" },
    };
    // A folder the user may not write: only a user other than root is kept out of it.
    if (::geteuid() != 0)
    {
        // A read-only folder keeps any user but root from creating files in it, which is why this
        // block runs only for other users.
        ASSERT_TRUE (temp.file ("locked").createDirectory());
        ASSERT_TRUE (temp.file ("locked").setReadOnly (true));
        cases.push_back ({ { "pack", "good", "-o", "locked/out.kci" }, "is not writable" });
        cases.push_back ({ { "extract", "good.kci", "locked/out" }, "Permission denied" });
        // A folder the user may not write is neither swapped for a new one (when empty) nor
        // written into (with --force).
        cases.push_back ({ { "export-sfz", "good.kci", "locked" }, "'locked': the folder is not writable" });
        ASSERT_TRUE (temp.file ("lockedFull").createDirectory());
        ASSERT_TRUE (temp.file ("lockedFull/keep.txt").replaceWithText ("kept"));
        ASSERT_TRUE (temp.file ("lockedFull").setReadOnly (true));
        cases.push_back ({ { "extract", "good.kci", "lockedFull", "--force" }, "'lockedFull': the folder is not writable" });
    }
    expectRefused (*this, cases);
    // Made writable again so no folder the test made is left read-only.
    temp.file ("locked").setReadOnly (false);
    temp.file ("lockedFull").setReadOnly (false);
}
