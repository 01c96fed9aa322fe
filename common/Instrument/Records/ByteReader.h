#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CSampleFile;

namespace juce
{
class File;
} // namespace juce

/**
    The reading side of CInstrumentSerializer: bytes from a file, through a buffer, or from a
    caller's block of memory, without a copy. Reading past the end stops at the end and sets
    the end-of-file flag. Large blocks (wave streams) go from the file straight into the
    caller's memory.

    A file is read through a CSampleFile: ordinary reads that check the file stays as it was
    opened, so the samples that refer to the same opened file later read exactly the bytes
    checked here. (juce::BufferedInputStream has no view into its buffer: it would copy every
    byte once more on the way to the stream checks.)
*/
class CByteReader
{
public:
    CByteReader();
    ~CByteReader();

    CByteReader (const CByteReader&) = delete;
    CByteReader& operator= (const CByteReader&) = delete;

    /** False for a folder, a missing file or a file that cannot be read; failureReason() then
        says which. */
    bool openFile (const juce::File& file);
    /** Reads from a copy-free view of `size` bytes; the memory must outlive the reading. */
    bool openMemory (const void* data, size_t size);
    void close();

    bool isOpen() const { return readFile != nullptr || readMemory != nullptr; }
    /** True once a read went past the end, and whenever nothing is open. */
    bool isEndOfFile() const;
    /** Bytes left to read (0 when nothing is open). */
    size_t bytesRemaining() const;
    /** Bytes consumed so far: the offset in the file of the next byte read. */
    uint64_t readPosition() const;
    /** The file being read, for the samples that refer to it; null for memory. */
    std::shared_ptr<const CSampleFile> openedFile() const { return readFile; }
    /** True once a read of the file failed or found it changed (rather than at its end). */
    bool fileChanged() const { return readFailed; }
    /** Why the last openFile failed, as a clause a sentence can end with. */
    const std::string& failureReason() const { return failure; }

    /** Copies up to `count` bytes to `destination`; returns how many there were. */
    size_t read (void* destination, size_t count);
    /** Up to `count` bytes at the reading position without copying them: a pointer into the
        read buffer (valid until the next read) or into the memory being read. `got` is how many
        (0 at the end of the input, which then counts as reached); the position moves past them. */
    const unsigned char* readView (size_t count, size_t& got);

private:
    /** An opened file is checked as it passes through this buffer: at 256 kB a 1 GB file opened
        in 1.14 to 1.38 times the time of `cat`, at 64 kB in 1.25 to 1.49 times (more reads). */
    static constexpr size_t kReadBufferBytes = 256 * 1024;

    bool refillReadBuffer();

    // Either a file through readBuffer, or a caller's block of memory; in both cases `window`
    // is the part not yet consumed that sits in memory.
    std::shared_ptr<const CSampleFile> readFile;
    uint64_t fileReadOffset = 0; // where the next read of the file starts
    std::vector<unsigned char> readBuffer;
    const unsigned char* readMemory = nullptr;
    const unsigned char* window = nullptr;
    size_t windowSize = 0;
    size_t windowPosition = 0;
    uint64_t fileBytesNotBuffered = 0;
    uint64_t readTotal = 0;
    bool endOfFile = false;
    bool readFailed = false;
    std::string failure;
};
