// What a save leaves on disk besides the new file: nothing of its own, and the old file's
// permissions.
#include "InstrumentFileTestRecords.h"
#include "TestAudioFiles.h"

#include <gtest/gtest.h>

#if defined(__unix__) || defined(__APPLE__)
  #include <sys/stat.h>
#endif

using namespace KciTest;

namespace
{
// Lists each file and folder directly inside the folder, without descending, and sorts the names
// so comparisons do not depend on the order the directory returns them.
std::vector<std::string> namesIn (const juce::File& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.push_back (entry.getFile().getFileName().toStdString());
    std::sort (names.begin(), names.end());
    return names;
}

// Puts one 500-value, 16-bit mono sample in the first slot, so a save writes more than the 136
// bytes an instrument with no samples produces.
void fillOneSample (CInstrument& instrument)
{
    instrument.wavePool.AddWaveData (makeWave (makeStream (500, 16), 1, 44100, "kick"));
    instrument.loadWave (0, 0, 0, 0, 0);
}
} // namespace

TEST (InstrumentFileSave, LeftoverTemporariesOfTheSameFileAreRemoved)
{
    TestAudioFiles::TempFolder folder;
    // What a killed save leaves: the hidden temporary beside its target, also from a save
    // whose random part was shorter than eight digits.
    const char* leftovers[] = { ".drums_temp1a2b3c4d.kci", ".drums_tempFFFF.kci" };
    // Files that only look alike stay: another target's, not hidden, not hex, another extension.
    const std::vector<std::string> others = { ".drums_temp12.wav", ".drums_tempxyz.kci", ".snare_temp1234.kci",
                                              "drums_temp1234.kci" };
    for (const auto* name : leftovers)
        ASSERT_TRUE (writeFile (folder.file (name), Bytes (1000, 7)));
    for (const auto& name : others)
        ASSERT_TRUE (writeFile (folder.file (name), { 1 }));

    CInstrument instrument (44100);
    fillOneSample (instrument);
    // The save to drums.kci must remove both leftovers and keep every file in others, so the
    // folder ends up holding exactly those files plus the new one.
    ASSERT_TRUE (instrument.ConvertInstrument (pathOf (folder.file ("drums.kci")).c_str()));

    auto expected = others;
    expected.push_back ("drums.kci");
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (namesIn (folder.get()), expected);
}

// Traced through the cases, a hex part of one to eight digits matches and nine or none do not. A
// dotted target keeps its inner dot, a target without an extension gets none, and a doubled
// extension or another target's name fails.
TEST (InstrumentFileSave, TheNameOfATemporaryIsRecognisedOnlyForItsTarget)
{
    const struct
    {
        const char *name, *target;
        bool matches;
    } cases[] = {
        { ".a_temp0.kci", "a.kci", true },          { ".a_temp01234567.kci", "a.kci", true },
        { ".a_temp012345678.kci", "a.kci", false }, { ".a_temp.kci", "a.kci", false },
        { ".a_temp0.kci", "b.kci", false },         { ".a.b_tempab.kci", "a.b.kci", true },
        { ".noext_temp9", "noext", true },          { ".a_temp0.kci.kci", "a.kci", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (CInstrumentSerializer::isTemporaryNameFor (c.name, c.target), c.matches);
    }
}

TEST (InstrumentFileSave, AChainOfLinksReplacesTheFileAtItsEnd)
{
    TestAudioFiles::TempFolder folder;
    const auto real = folder.file ("real.kci");
    const auto middle = folder.file ("middle.kci");
    const auto first = folder.file ("first.kci");
    ASSERT_TRUE (writeFile (real, { 'o', 'l', 'd' }));
    ASSERT_TRUE (real.createSymbolicLink (middle, true));
    ASSERT_TRUE (middle.createSymbolicLink (first, true));

    CInstrument instrument (44100);
    // Saving through first follows first, then middle, to real and replaces real's three bytes
    // with the 136 an empty instrument writes, while both links stay links.
    ASSERT_TRUE (instrument.ConvertInstrument (pathOf (first).c_str()));
    EXPECT_TRUE (first.isSymbolicLink());
    EXPECT_TRUE (middle.isSymbolicLink());
    EXPECT_EQ (first.getNativeLinkedTarget(), middle.getFullPathName());
    EXPECT_EQ (readFile (real).size(), 136u);
    // Only the three original names remain, so no temporary is left beside the real file.
    EXPECT_EQ (namesIn (folder.get()), (std::vector<std::string> { "first.kci", "middle.kci", "real.kci" }));
}

TEST (InstrumentFileSave, LinksInALoopAreRefused)
{
    TestAudioFiles::TempFolder folder;
    const auto a = folder.file ("a.kci");
    const auto b = folder.file ("b.kci");
    ASSERT_TRUE (a.createSymbolicLink (b, true));
    ASSERT_TRUE (b.createSymbolicLink (a, true));
    CInstrument instrument (44100);
    // Each link names the other, so following them never reaches a file. The save fails with
    // exactly this message and leaves both links untouched.
    EXPECT_FALSE (instrument.ConvertInstrument (pathOf (a).c_str()));
    EXPECT_EQ (instrument.lastError, "Cannot save \"" + pathOf (a) + "\": its symbolic links form a loop.");
    EXPECT_TRUE (a.isSymbolicLink() && b.isSymbolicLink());
}

#if defined(__unix__) || defined(__APPLE__)
TEST (InstrumentFileSave, TheReplacedFileKeepsItsPermissions)
{
    TestAudioFiles::TempFolder folder;
    // Every pass reuses the same name, so each one overwrites and re-modes the file the previous
    // pass saved.
    for (mode_t mode : { 0600, 0640, 0664, 0755 })
    {
        SCOPED_TRACE (mode);
        const auto file = folder.file ("mode.kci");
        ASSERT_TRUE (writeFile (file, { 'o', 'l', 'd' }));
        ASSERT_EQ (::chmod (pathOf (file).c_str(), mode), 0);
        CInstrument instrument (44100);
        fillOneSample (instrument);
        ASSERT_TRUE (instrument.ConvertInstrument (pathOf (file).c_str()));
        struct stat info {};
        ASSERT_EQ (::stat (pathOf (file).c_str(), &info), 0);
        // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
        // file-type bits.
        EXPECT_EQ (info.st_mode & 07777, mode);
        // A size above the empty instrument's 136 bytes shows the replacement holds the sample and
        // is not the old three-byte file.
        EXPECT_GT (info.st_size, 136);
    }
}

TEST (InstrumentFileSave, TheReplacedFileKeepsItsOwnerWhereTheProcessMaySetIt)
{
    // Giving a file to another owner needs root, so elsewhere the test is skipped rather than
    // failed.
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another owner";
    TestAudioFiles::TempFolder folder;
    const auto file = folder.file ("owned.kci");
    ASSERT_TRUE (writeFile (file, { 'o', 'l', 'd' }));
    ASSERT_EQ (::chown (pathOf (file).c_str(), 65534, 65534), 0);
    CInstrument instrument (44100);
    ASSERT_TRUE (instrument.ConvertInstrument (pathOf (file).c_str()));
    struct stat info {};
    ASSERT_EQ (::stat (pathOf (file).c_str(), &info), 0);
    // The replacement must carry the old file's owner and group, not those of the process that
    // saved it.
    EXPECT_EQ (info.st_uid, 65534u);
    EXPECT_EQ (info.st_gid, 65534u);
    EXPECT_EQ (info.st_size, 136);
}
#endif
