#pragma once

#include <cstddef>
#include <cstdint>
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

    Writing goes to a file; reading works on a file or on a block of memory alike,
    so tests and the fuzzer can feed bytes directly. Reading past the end yields zeros
    and sets the end-of-file flag.
*/
class CInstrumentSerializer
{
public:
    CInstrumentSerializer() = default;
    ~CInstrumentSerializer();

    CInstrumentSerializer (const CInstrumentSerializer&) = delete;
    CInstrumentSerializer& operator= (const CInstrumentSerializer&) = delete;

    bool openWriteFile (const char* path);
    bool openReadFile (const char* path);
    /** Reads from a copy-free view of `size` bytes; the memory must outlive the reading. */
    bool openReadMemory (const void* data, size_t size);
    /** Closes both sides; returns false when a write failed or the written file could not be completed. */
    bool closeFile();
    bool isEndOfFile() const;
    /** Bytes left to read (0 when nothing is open for reading). */
    size_t bytesRemaining() const;
    /** True while every write so far has succeeded. */
    bool writeOk() const;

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
    unsigned long getVersion();
    long getVendor();

private:
    // Implementation state is the implementer's (buffers, file handles, memory view).
    struct Impl;
    Impl* impl = nullptr;
    Impl& state();
};
