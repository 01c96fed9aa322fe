#pragma once

#include "BackgroundFlush.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace juce
{
class File;
class FileOutputStream;
class TemporaryFile;
} // namespace juce

/**
    The writing side of CInstrumentSerializer: bytes go to a temporary file beside the target,
    which replaces the target in close() only when every byte reached the disk, so a failed
    save never damages the file that was there. The new file keeps the old one's permissions
    (and its owner where the process may set it).
*/
class CReplacingFileWriter
{
public:
    CReplacingFileWriter();
    ~CReplacingFileWriter();

    CReplacingFileWriter (const CReplacingFileWriter&) = delete;
    CReplacingFileWriter& operator= (const CReplacingFileWriter&) = delete;

    /** Drops a write still open without replacing anything, and forgets the last failure. */
    void reset();
    /** False for a folder, a device, a pipe or a socket, a read-only file, or a place where no
        file can be created; failureReason() then says which, and the target stays as it was. A
        symbolic link, or a chain of them, is followed to the file it finally names, which is the
        one replaced. Leftover temporaries of earlier saves to the same file (a save that was
        killed) are removed; the temporary of a save still writing, which holds a lock on it
        until it ends, stays. */
    bool open (const juce::File& requested);
    /** Ends the write: true when nothing was open or the target was replaced by the complete
        new file; false (the target untouched) otherwise, with failureReason(). */
    bool close();
    /** Ends a write without replacing anything: the temporary goes, the old file stays. */
    void abandon();
    /** True while a write is open and every write so far has succeeded. */
    bool ok() const;
    /** Makes the open write fail: close() will not replace the target. */
    void markFailed() { writeFailed = true; }
    /** Why the last open or close failed, as a clause a sentence can end with; empty after a
        success. */
    const std::string& failureReason() const { return failure; }

    /** Writes `count` bytes; null `data` writes zeros. */
    void write (const void* data, size_t count);

    /** Why a write into `folder` failed, in a user's words, from the stream's system message
        (which a write the system cut short leaves empty) and the bytes the write wanted. */
    static std::string describeWriteFailure (const std::string& systemMessage, const juce::File& folder, size_t wanted);

    /** The name that a save in progress to `target` gives its temporary file. */
    static bool isTemporaryNameFor (const std::string& fileName, const std::string& targetName);

private:
    static constexpr size_t kWriteBufferBytes = 64 * 1024;
    /** New bytes after which the disk is asked to take them while the write goes on. */
    static constexpr uint64_t kFlushIntervalBytes = 32u * 1024u * 1024u;
    /** Fresh temporaries tried when another save's cleanup takes one before it is locked. */
    static constexpr int kLockAttempts = 3;

    std::unique_ptr<juce::TemporaryFile> writeTarget;
    std::unique_ptr<juce::FileOutputStream> writeFile;
    uint64_t bytesWritten = 0;
    /** The descriptor that holds the temporary's lock (POSIX); -1 when none is held. */
    int heldLock = -1;
    bool writeFailed = false;
    std::string failure;
    /** Declared last: it flushes through heldLock, so it goes first. */
    CBackgroundFlush backgroundFlush;
};
