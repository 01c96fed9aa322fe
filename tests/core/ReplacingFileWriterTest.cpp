// The writer that replaces a file only by a complete new one: what it refuses to replace, and
// which temporaries beside its target it leaves alone.
#include "ReplacingFileWriter.h"

#include "TestAudioFiles.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace
{
std::vector<juce::String> namesIn (const juce::File& folder)
{
    std::vector<juce::String> names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.push_back (entry.getFile().getFileName());
    std::sort (names.begin(), names.end());
    return names;
}

#if defined(__unix__) || defined(__APPLE__)
mode_t kindOf (const juce::File& file)
{
    struct stat info
    {
    };
    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return 0;
    return info.st_mode & S_IFMT;
}

/** A listening socket's name in the file system, as a local server leaves one. */
bool makeSocket (const juce::File& file)
{
    sockaddr_un address{};
    const auto path = file.getFullPathName();
    if ((size_t)path.getNumBytesAsUTF8() >= sizeof (address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::strcpy (address.sun_path, path.toRawUTF8());
    const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool bound = ::bind (fd, (const sockaddr*)&address, sizeof (address)) == 0;
    ::close (fd);
    return bound;
}

/** Opens a write to `target`, which must be refused with `reason` and leave the target as it was. */
void expectRefused (const juce::File& target, const std::string& reason)
{
    const auto kindBefore = kindOf (target);
    ASSERT_NE (kindBefore, 0u);
    const auto folder = target.getParentDirectory();
    const auto namesBefore = namesIn (folder);

    CReplacingFileWriter writer;
    EXPECT_FALSE (writer.open (target));
    EXPECT_EQ (writer.failureReason(), reason);
    EXPECT_TRUE (writer.close()) << "nothing was open";
    EXPECT_EQ (kindOf (target), kindBefore);
    EXPECT_EQ (namesIn (folder), namesBefore) << "no temporary is left beside it";
}
#endif
} // namespace

#if defined(__unix__) || defined(__APPLE__)
TEST (ReplacingFileWriter, ATargetThatIsNoRegularFileIsRefusedAndStaysAsItWas)
{
    TestAudioFiles::TempFolder folder;
    const struct
    {
        const char* name;
        std::function<bool (const juce::File&)> make;
        const char* reason;
    } cases[] = {
        {"pipe.kci", [] (const juce::File& f) { return ::mkfifo (f.getFullPathName().toRawUTF8(), 0644) == 0; },
         "it is a named pipe, not a file"},
        {"folder.kci",
         [] (const juce::File& f) { return f.createDirectory().wasOk() && f.getChildFile ("inside").create().wasOk(); },
         "it is a folder"},
        {"socket.kci", makeSocket, "it is a socket, not a file"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto target = folder.file (c.name);
        ASSERT_TRUE (c.make (target));
        expectRefused (target, c.reason);
        // Through a symbolic link the file it names is judged, and the link stays too.
        const auto link = folder.file (juce::String ("link to ") + c.name);
        ASSERT_TRUE (target.createSymbolicLink (link, true));
        expectRefused (link, c.reason);
        EXPECT_TRUE (link.isSymbolicLink());
    }
    EXPECT_TRUE (folder.file ("folder.kci").getChildFile ("inside").existsAsFile());
}

TEST (ReplacingFileWriter, ADeviceIsRefusedAndStaysADevice)
{
    // Only root may create files in /dev, so only for root the device could be replaced.
    if (::geteuid() != 0)
        GTEST_SKIP() << "a device is only at risk when the tests run as root";
    expectRefused (juce::File ("/dev/null"), "it is a device, not a file");
    expectRefused (juce::File ("/dev/full"), "it is a device, not a file");
}
#endif

TEST (ReplacingFileWriter, TheTemporaryOfASaveStillWritingIsNotTakenForALeftover)
{
    TestAudioFiles::TempFolder folder;
    const auto target = folder.file ("drums.kci");
    ASSERT_TRUE (target.replaceWithText ("old"));

    CReplacingFileWriter first;
    ASSERT_TRUE (first.open (target)) << first.failureReason();
    const std::string firstBytes = "the first save";
    first.write (firstBytes.data(), firstBytes.size());
    const auto whileFirstWrites = namesIn (folder.get());
    ASSERT_EQ (whileFirstWrites.size(), 2u);

    // A second save to the same file, from this process or another, starts meanwhile.
    CReplacingFileWriter second;
    ASSERT_TRUE (second.open (target)) << second.failureReason();
    for (const auto& name : whileFirstWrites)
        EXPECT_TRUE (folder.file (name).existsAsFile()) << name;
    second.abandon();

    ASSERT_TRUE (first.close()) << first.failureReason();
    EXPECT_EQ (target.loadFileAsString().toStdString(), firstBytes);
    EXPECT_EQ (namesIn (folder.get()), std::vector<juce::String>{"drums.kci"});
}

// Big saves are put on the disk while they are written; neither that nor abandoning one
// halfway may change what the target holds at the end.
TEST (ReplacingFileWriter, ABigWriteFlushedAsItGoesEndsWholeOrLeavesTheOldFile)
{
    TestAudioFiles::TempFolder folder;
    const auto target = folder.file ("strings.kci");
    ASSERT_TRUE (target.replaceWithText ("old"));

    // Several times the amount after which the writer flushes in the background.
    constexpr size_t kBlock = 1024 * 1024;
    constexpr size_t kBlocks = 80;
    std::vector<unsigned char> block (kBlock);
    const auto fillBlock = [&block] (size_t index)
    {
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = (unsigned char) ((i * 131 + index * 7) >> 3);
    };

    for (const bool keep : {false, true})
    {
        CReplacingFileWriter writer;
        ASSERT_TRUE (writer.open (target)) << writer.failureReason();
        for (size_t b = 0; b < kBlocks; ++b)
        {
            fillBlock (b);
            writer.write (block.data(), block.size());
        }
        if (! keep)
        {
            writer.abandon();
            EXPECT_EQ (target.loadFileAsString(), "old");
            EXPECT_EQ (namesIn (folder.get()), std::vector<juce::String>{"strings.kci"});
            continue;
        }
        ASSERT_TRUE (writer.close()) << writer.failureReason();
        EXPECT_EQ (namesIn (folder.get()), std::vector<juce::String>{"strings.kci"});
        juce::FileInputStream written (target);
        ASSERT_EQ (written.getTotalLength(), (juce::int64) (kBlock * kBlocks));
        std::vector<unsigned char> read (kBlock);
        for (size_t b = 0; b < kBlocks; ++b)
        {
            fillBlock (b);
            ASSERT_EQ (written.read (read.data(), (int) kBlock), (int) kBlock);
            ASSERT_EQ (read, block) << "block " << b;
        }
    }
}
