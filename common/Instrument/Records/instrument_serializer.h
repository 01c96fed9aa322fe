#pragma once

#include "ByteReader.h"
#include "ReplacingFileWriter.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/** Record tags of the ".kci" file; the values are fixed by the file format. */
enum eTagTypes : uint32_t
{
    eTagVersion = 1,
    eTagInstrumentStart = 2,
    eTagInstrumentEnd = 3,
    eTagWavesCount = 4,
    eTagCompressedWave = 5,
    eTagWavesEnd = 6,
    eTagArticulationStart = 7,
    eTagArticulationName = 8,
    eTagArticulationMinReleaseTime = 9,
    eTagArticulationMaxReleaseTime = 10,
    eTagLayerStart = 11,
    eTagLayerVelocity = 12,
    eTagLayerMinVolume = 13,
    eTagLayerMaxVolume = 14,
    eTagLayerWaveIdx = 15,
    eTagLayerMinReleaseTime = 16,
    eTagLayerMaxReleaseTime = 17,
    eTagLayerEnd = 18,
    eTagArticulationEnd = 19,
    eTagSampleRate = 20,
    eTagVendor = 21
};

enum eVendorTypes : uint32_t
{
    eVendorKorvane = 0
};

/**
    Turns values into the little-endian tagged records of a ".kci" file and back.
    Knows the byte order and the record forms, nothing of instruments.

    Writing goes to a temporary file beside the target, which replaces the target in
    closeFile only when every byte was written, so a failed save never damages the file
    that was there. Reading works on a file or on a block of memory alike, so tests and
    the fuzzer can feed bytes directly. Reading past the end yields zeros and sets the
    end-of-file flag. Small values go through a buffer; large blocks (wave streams) move
    between the caller's memory and the file without an intermediate copy.
*/
class CInstrumentSerializer
{
public:
    CInstrumentSerializer();
    ~CInstrumentSerializer();

    CInstrumentSerializer (const CInstrumentSerializer&) = delete;
    CInstrumentSerializer& operator= (const CInstrumentSerializer&) = delete;

    /** False for an empty path, a folder, a read-only file, or a place where no file can be
        created; failureReason() then says which. A symbolic link, or a chain of them, is
        followed to the file it finally names, which is the one replaced. Leftover temporaries
        of earlier saves to the same file (a save that was killed) are removed. */
    bool openWriteFile (const char* path);
    /** False for an empty path, a missing file, a folder or a file that cannot be read;
        failureReason() then says which. */
    bool openReadFile (const char* path);
    /** Reads from a copy-free view of `size` bytes; the memory must outlive the reading. */
    bool openReadMemory (const void* data, size_t size);
    /** Closes both sides; returns false when a write failed or the written file could not be completed. */
    bool closeFile();
    /** Ends a write without replacing anything: the temporary goes, the old file stays. */
    void abandonWrite();
    bool isEndOfFile() const;
    /** Bytes left to read (0 when nothing is open for reading). */
    size_t bytesRemaining() const;
    /** True while every write so far has succeeded. */
    bool writeOk() const;
    /** Bytes consumed by reading so far: the offset in the file of the next byte read. */
    uint64_t readPosition() const;
    /** Why the last open or close failed, as a clause a sentence can end with ("the file does
        not exist", "the disk is full"); empty after a success. */
    const std::string& failureReason() const { return failure; }
    /** The file open for reading, which the samples read from it keep; null for memory. */
    std::shared_ptr<const CSampleFile> openedFile() const { return reader.openedFile(); }
    /** True once reading found the file changed or unreadable (rather than at its end). */
    bool readFileChanged() const { return reader.fileChanged(); }

    /** The text at the start of every ".kci" file; the rest of its 64-byte header is zeros. */
    static constexpr char kHeaderText[] = "KORVANE COMPRESSED INSTRUMENT";
    static constexpr size_t kHeaderBytes = 64;
    static constexpr unsigned long kFileVersion = 4;
    /** Channels (1 byte), bits (4) and samples (4) open every wave record's payload. */
    static constexpr unsigned long kWaveFieldsBytes = 9;

    /** The largest payload a record can announce: its length is a 32-bit field. */
    static constexpr uint64_t kMaxRecordLength = 0xffffffffu;
    /** The name that a save in progress to `target` gives its temporary file. Hidden, so that a
        file browser polling the folder does not show the unfinished file. */
    static bool isTemporaryNameFor (const std::string& fileName, const std::string& targetName);

    void putByte (unsigned char value);
    void putLong (unsigned long value);
    void putFloat (float value);
    void putTag (eTagTypes tag);
    void putDataLen (unsigned long length);
    void putHeader (const char* header);
    void putVersion (unsigned long version);
    void putVendor (eVendorTypes vendor);
    void putLongRecord (eTagTypes tag, long value);
    void putFloatRecord (eTagTypes tag, float value);
    void putStringRecord (eTagTypes tag, std::string text);
    void putCompressedWaveRecord (eTagTypes tag, unsigned char channels, const unsigned char* data,
                                  unsigned long bits, unsigned long samples, std::string name);

    unsigned char getByte();
    unsigned long getLong();
    float getFloat();
    eTagTypes getTag();
    unsigned long getDataLen();
    void getHeader (char* header);
    void getN_Bytes (unsigned char* buffer, unsigned long count);
    void getN_BytesNoCrypt (unsigned char* buffer, unsigned long count);
    /** Up to `count` bytes at the reading position without copying them: a pointer into the
        read buffer (valid until the next read) or into the memory being read. `got` is how many
        (0 at the end of the input, which then counts as reached); the position moves past them. */
    const unsigned char* readView (size_t count, size_t& got);
    unsigned long getVersion();
    long getVendor();

private:
    void writeBytes (const void* data, size_t count);
    size_t readBytes (void* destination, size_t count);

    CReplacingFileWriter writer;
    CByteReader reader;
    std::string failure;
};
