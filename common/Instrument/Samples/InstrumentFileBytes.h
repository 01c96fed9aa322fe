#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace juce
{
class MemoryMappedFile;
}

/**
    The bytes of an opened instrument file, which the waves read from it refer to instead of
    holding copies: a read-only mapping of the file, or (for an instrument read from memory)
    one copy of the given bytes. Waves share it through a std::shared_ptr, so it lives as long
    as any of them.

    A mapping stays valid when the file is renamed over or deleted (POSIX keeps the old file
    while it is mapped; a save over the open file writes a new one). Another program may
    still shorten the file in place, and a read from the part cut off would stop the program
    (SIGBUS). So what reads the waves at length (a save, a rate change, the audition) first
    asks stillIntact(), which looks at the mapped file itself through a descriptor kept open,
    not at whatever file now has its name. Windows refuses to shorten a mapped file.
*/
class CInstrumentFileBytes
{
public:
    ~CInstrumentFileBytes();

    CInstrumentFileBytes (const CInstrumentFileBytes&) = delete;
    CInstrumentFileBytes& operator= (const CInstrumentFileBytes&) = delete;

    /** Maps the file at `path` read-only; null when it cannot be mapped (an empty file, no
        address space), in which case a reader copies what it needs instead. */
    static std::shared_ptr<CInstrumentFileBytes> map (const std::string& path);
    /** One copy of `size` bytes at `data`, exactly that long: reads past its end are faults
        that the address sanitizer reports. */
    static std::shared_ptr<CInstrumentFileBytes> copy (const void* data, size_t size);

    const unsigned char* data() const { return bytes; }
    size_t size() const { return byteCount; }
    bool isMapped() const { return mapping != nullptr; }
    const std::string& path() const { return filePath; }

    /** False once the mapped file has become shorter than the mapping (another program cut it),
        so that some of its bytes can no longer be read. Always true for a copy. */
    bool stillIntact() const;

private:
    CInstrumentFileBytes() = default;

    std::unique_ptr<juce::MemoryMappedFile> mapping;
    std::unique_ptr<unsigned char[]> owned;
    const unsigned char* bytes = nullptr;
    size_t byteCount = 0;
    std::string filePath;
    int descriptor = -1; // POSIX: the mapped file itself, for its current size
};
