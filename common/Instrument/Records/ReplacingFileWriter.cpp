#include "ReplacingFileWriter.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(__unix__) || defined(__APPLE__)
  #include <fcntl.h>
  #include <sys/file.h>
  #include <sys/stat.h>
  #include <unistd.h>
  #define KORV_POSIX_FILES 1
#else
  #define KORV_POSIX_FILES 0
#endif

namespace
{
/** Links followed at most, as the system's own path lookup does (Linux stops at 40). */
constexpr int kMaxLinkHops = 40;

const char* const kTempMark = "_temp";

std::string quoted (const juce::File& file)
{
    return "\"" + file.getFullPathName().toStdString() + "\"";
}

/** The file a chain of symbolic links finally names; the chain itself when it loops. */
juce::File followLinks (juce::File file, bool& looped)
{
    looped = false;
    for (int hop = 0; file.isSymbolicLink(); ++hop)
    {
        if (hop == kMaxLinkHops)
        {
            looped = true;
            return file;
        }
        file = file.getLinkedTarget();
    }
    return file;
}

/** A system message as the end of a sentence of ours: lower case, no full stop. */
std::string clause (const juce::String& systemMessage)
{
    return systemMessage.trim().trimCharactersAtEnd (".").toLowerCase().toStdString();
}

/** The system's words for a failed write, in the terms a user knows. */
std::string describeWriteFailure (const juce::String& systemMessage, const juce::File& folder, size_t wanted)
{
    // A write that the system cut short reports no error of its own, and each system words
    // "no space" its own way: a volume left without room for one more buffer tells why.
    if (folder.getBytesFreeOnVolume() < (juce::int64) wanted)
        return "the disk is full";
    // JUCE's POSIX streams report strerror's text: matching it against the same function's
    // text for a full disk or quota is exact on the platform that produced it.
    const juce::String noSpace (std::strerror (ENOSPC));
   #ifdef EDQUOT
    const juce::String noQuota (std::strerror (EDQUOT));
   #else
    const juce::String noQuota (noSpace);
   #endif
    if (systemMessage == noSpace || systemMessage == noQuota)
        return "the disk is full";
    if (systemMessage.isEmpty())
        return "the file could not be written";
    return "the file could not be written (" + clause (systemMessage) + ")";
}

/** Gives `copy` the permission bits and, where the process may, the owner of `original`. */
void copyModeAndOwner (const juce::File& original, const juce::File& copy)
{
   #if KORV_POSIX_FILES
    struct stat info {};
    if (::stat (original.getFullPathName().toRawUTF8(), &info) != 0)
        return;
    const auto copyPath = copy.getFullPathName();
    // The owner first: changing it clears set-id bits, which chmod then puts back. Only root
    // may give a file away; for anyone else this fails and the new file stays theirs.
    [[maybe_unused]] const int owned = ::chown (copyPath.toRawUTF8(), info.st_uid, info.st_gid);
    ::chmod (copyPath.toRawUTF8(), info.st_mode & 07777);
   #else
    juce::ignoreUnused (original, copy);
   #endif
}

/** Puts the folder's new entry on the disk, so a power cut after a save cannot bring back
    the old file or lose the name. Windows has no such call for folders. */
void syncFolder (const juce::File& folder)
{
   #if KORV_POSIX_FILES
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY);
    if (fd < 0)
        return;
    ::fsync (fd);
    ::close (fd);
   #else
    juce::ignoreUnused (folder);
   #endif
}

/** True when the file's permission bits let nobody write it: the user marked it read-only. */
bool isMarkedReadOnly (const juce::File& file)
{
   #if KORV_POSIX_FILES
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    return (info.st_mode & 0222) == 0;
   #else
    return ! file.hasWriteAccess();
   #endif
}

/** Why `file` cannot be replaced by a save although it exists: a folder, a device, a pipe or
    a socket, whose place a plain file would take; empty for a regular file or none. */
std::string notARegularFile (const juce::File& file)
{
   #if KORV_POSIX_FILES
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || S_ISREG (info.st_mode))
        return {};
    // Asked before juce::File::isDirectory, which takes a socket for a folder (their mode bits
    // overlap).
    if (S_ISDIR (info.st_mode))
        return "it is a folder";
    if (S_ISCHR (info.st_mode) || S_ISBLK (info.st_mode))
        return "it is a device, not a file";
    if (S_ISFIFO (info.st_mode))
        return "it is a named pipe, not a file";
    if (S_ISSOCK (info.st_mode))
        return "it is a socket, not a file";
    return "it is not a regular file";
   #else
    // Windows keeps devices and pipes out of the folders' namespace: what exists there and is
    // no folder is a file.
    juce::ignoreUnused (file);
    return {};
   #endif
}

/** The mark of a save in progress: an exclusive lock on its temporary, held from its creation
    to the rename. The system lets it go when the process ends, however it ends, so a killed
    save's temporary is free at once; flock() locks belong to one open file, so another writer
    in the same process is kept out too. Returns the descriptor that holds the lock, or -1 when
    the file is gone, is no regular file, or someone else holds its lock. Windows needs none:
    there a file that a save writes cannot be deleted at all. */
int lockTemporary (const juce::File& file)
{
   #if KORV_POSIX_FILES
    const auto path = file.getFullPathName();
    // Non-blocking and not through a link: a pipe named like a temporary must not hang us.
    int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        fd = ::open (path.toRawUTF8(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode) || ::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (fd);
        return -1;
    }
    return fd;
   #else
    juce::ignoreUnused (file);
    return -1;
   #endif
}

void unlockTemporary (int& lock)
{
   #if KORV_POSIX_FILES
    if (lock >= 0)
        ::close (lock);
   #endif
    lock = -1;
}

/** Removes the temporaries that earlier saves to `target` left behind (a killed save), never
    the one of a save that is writing right now, in this process or another. */
void removeLeftoverTemporaries (const juce::File& target)
{
    const auto name = target.getFileName().toStdString();
    for (const auto& entry : juce::RangedDirectoryIterator (target.getParentDirectory(), false, "*",
                                                            juce::File::findFiles))
    {
        const auto file = entry.getFile();
        if (file.isSymbolicLink()
            || ! CReplacingFileWriter::isTemporaryNameFor (file.getFileName().toStdString(), name))
            continue;
       #if KORV_POSIX_FILES
        // Deleted while we hold its lock, so that no save can take it up in between.
        int lock = lockTemporary (file);
        if (lock < 0)
            continue;
        file.deleteFile();
        unlockTemporary (lock);
       #else
        file.deleteFile();
       #endif
    }
}

/** A new name for the temporary of a save to `target`: hidden, beside it, of the form that
    isTemporaryNameFor recognises. */
juce::File temporaryFor (const juce::File& target)
{
    const auto folder = target.getParentDirectory();
    for (;;)
    {
        const auto hex = juce::String::toHexString ((juce::int64) (juce::uint32) juce::Random::getSystemRandom().nextInt())
                             .paddedLeft ('0', 8);
        const auto candidate = folder.getChildFile ("." + target.getFileNameWithoutExtension() + kTempMark + hex
                                                    + target.getFileExtension());
        if (! candidate.exists())
            return candidate;
    }
}

// Big blocks go out in slices of a megabyte: a larger write gains nothing (the page cache takes
// it either way), and here writes of more than 2 MB in one call took up to five times as long
// per byte, which doubled the time a pack spends writing. (JUCE streams take int sizes too.)
constexpr size_t kMaxSliceBytes = 1024u * 1024u;
} // namespace

CReplacingFileWriter::CReplacingFileWriter() = default;

// Also ends a write that was never closed: the temporary file goes, the target stays.
CReplacingFileWriter::~CReplacingFileWriter()
{
    reset();
}

void CReplacingFileWriter::reset()
{
    // A write still open is abandoned, never committed half-done.
    backgroundFlush.stop();
    writeFile.reset();
    writeTarget.reset();
    unlockTemporary (heldLock);
    writeFailed = false;
    bytesWritten = 0;
    failure.clear();
}

bool CReplacingFileWriter::open (const juce::File& requested)
{
    reset();

    // Through symbolic links the file they finally name is replaced, not a link.
    bool looped = false;
    const auto target = followLinks (requested, looped);
    const auto folder = target.getParentDirectory();
    if (looped)
        failure = "its symbolic links form a loop";
    else if (const auto special = notARegularFile (target); ! special.empty())
        failure = special;
    else if (target.isDirectory())
        failure = "it is a folder";
    else if (! folder.exists())
        failure = "the folder " + quoted (folder) + " does not exist";
    else if (! folder.isDirectory())
        failure = quoted (folder) + " is not a folder";
    else if (! folder.hasWriteAccess())
        failure = "the folder " + quoted (folder) + " is not writable";
    else if (target.existsAsFile() && isMarkedReadOnly (target))
        failure = "the file is read-only";
    if (! failure.empty())
        return false;

    removeLeftoverTemporaries (target);

    // Another save's cleanup may take a new temporary in the moment before it is locked; a
    // fresh name is tried then.
    for (int attempt = 0; attempt < kLockAttempts; ++attempt)
    {
        const auto temporary = temporaryFor (target);
        writeTarget = std::make_unique<juce::TemporaryFile> (target, temporary);
        writeFile = std::make_unique<juce::FileOutputStream> (temporary, kWriteBufferBytes);
        if (writeFile->failedToOpen() || ! writeFile->setPosition (0) || writeFile->truncate().failed())
        {
            const auto message = writeFile->getStatus().getErrorMessage();
            failure = "the folder " + quoted (folder) + " is not writable"
                      + (message.isEmpty() ? std::string() : " (" + clause (message) + ")");
            writeFile.reset();
            writeTarget.reset();
            return false;
        }
       #if KORV_POSIX_FILES
        heldLock = lockTemporary (temporary);
        if (heldLock < 0)
        {
            abandon();
            continue;
        }
       #endif
        break;
    }
    if (writeFile == nullptr)
    {
        failure = "the folder " + quoted (folder) + " is not writable (no temporary file could be kept)";
        return false;
    }
    const auto temporary = writeTarget->getFile();
    backgroundFlush.start (heldLock, kFlushIntervalBytes);
    // Before any byte is written, so a private file's contents are never readable by others.
    if (target.existsAsFile())
        copyModeAndOwner (target, temporary);
    return true;
}

void CReplacingFileWriter::abandon()
{
    backgroundFlush.stop();
    writeFile.reset();
    if (writeTarget != nullptr)
        writeTarget->deleteTemporaryFile();
    writeTarget.reset();
    unlockTemporary (heldLock);
}

bool CReplacingFileWriter::close()
{
    bool complete = true;
    failure.clear();
    if (writeFile != nullptr)
    {
        // A flush that failed in the background may be the only one to hear of a lost write.
        std::string flushFailure;
        const bool flushedSoFar = backgroundFlush.stop (flushFailure);
        // flush() also asks the system to put the bytes on the disk, so the rename below
        // can never leave a name pointing at data that a power cut would lose.
        writeFile->flush();
        const auto status = writeFile->getStatus();
        complete = ! writeFailed && status.wasOk() && flushedSoFar;
        writeFile.reset();
        if (! complete)
        {
            const auto message = status.failed() ? status.getErrorMessage() : juce::String (flushFailure);
            failure = ::describeWriteFailure (message, writeTarget->getFile().getParentDirectory(), kWriteBufferBytes);
        }

        // The size on disk catches a short write that the stream's buffer did not report.
        if (complete && writeTarget->getFile().getSize() != (juce::int64) bytesWritten)
        {
            complete = false;
            failure = "the file could not be written completely";
        }
        if (complete && ! writeTarget->overwriteTargetFileWithTemporary())
        {
            complete = false;
            failure = "the old file could not be replaced";
        }
        if (complete)
            syncFolder (writeTarget->getTargetFile().getParentDirectory());
        else
            writeTarget->deleteTemporaryFile();
        writeTarget.reset();
        // Held until the temporary has its final name or is gone.
        unlockTemporary (heldLock);
    }
    writeFailed = false;
    bytesWritten = 0;
    return complete;
}

bool CReplacingFileWriter::ok() const
{
    return writeFile != nullptr && ! writeFailed;
}

std::string CReplacingFileWriter::describeWriteFailure (const std::string& systemMessage, const juce::File& folder,
                                                       size_t wanted)
{
    return ::describeWriteFailure (juce::String::fromUTF8 (systemMessage.c_str()), folder, wanted);
}

bool CReplacingFileWriter::isTemporaryNameFor (const std::string& fileName, const std::string& targetName)
{
    // "." + the target's name without its extension + "_temp" + 1 to 8 hex digits + the
    // extension: what this program names the file a save writes before it replaces the target.
    const auto dot = targetName.find_last_of ('.');
    // Split as juce::File splits it: a name that starts with its only dot is all extension.
    const auto stem = dot == std::string::npos ? targetName : targetName.substr (0, dot);
    const auto extension = dot == std::string::npos ? std::string() : targetName.substr (dot);
    const std::string prefix = "." + stem + kTempMark;
    if (fileName.size() <= prefix.size() + extension.size() || fileName.compare (0, prefix.size(), prefix) != 0
        || fileName.compare (fileName.size() - extension.size(), extension.size(), extension) != 0)
        return false;
    const auto digits = fileName.substr (prefix.size(), fileName.size() - prefix.size() - extension.size());
    return digits.size() <= 8 && digits.find_first_not_of ("0123456789abcdefABCDEF") == std::string::npos;
}

void CReplacingFileWriter::write (const void* data, size_t count)
{
    // After the first failure nothing more is sent: the save is lost anyway.
    if (writeFile == nullptr || writeFailed)
        return;

    static const unsigned char zeros[4096] = {};
    auto* bytes = static_cast<const unsigned char*> (data);
    size_t done = 0;
    while (done < count && ! writeFailed)
    {
        // No data means zeros (a wave without a stream still gets its declared length).
        const size_t slice = std::min (count - done, bytes != nullptr ? kMaxSliceBytes : sizeof (zeros));
        if (! writeFile->write (bytes != nullptr ? bytes + done : zeros, slice))
            writeFailed = true;
        done += slice;
    }
    bytesWritten += count;
    backgroundFlush.written (bytesWritten);
}
