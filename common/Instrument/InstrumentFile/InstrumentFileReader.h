#pragma once

#include "InstArticulation.h"
#include "WaveDataPool.h"
#include "instrument_serializer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CInstrument;
class CSampleFile;

/**
    Reads a ".kci" file, or the same bytes in memory, into a CInstrument through its
    serializer; one object serves one load. On failure the model is left empty with the
    reason in its lastError. A damaged or hostile file is rejected, never trusted: nothing in
    it is allocated or indexed before it is checked against the bytes that remain.
*/
class CInstrumentFileReader
{
public:
    explicit CInstrumentFileReader (CInstrument& model);

    CInstrumentFileReader (const CInstrumentFileReader&) = delete;
    CInstrumentFileReader& operator= (const CInstrumentFileReader&) = delete;

    bool load (const char* path);
    bool loadFromMemory (const void* data, size_t size);

private:
    bool finishLoad (bool complete, uint32_t poolRateBefore, const std::string& subject);
    bool readCompressedInstrument();
    bool readWaveRecord (uint32_t fileSampleRate);
    /** Notes why a file is refused: the record at byte `offset` and what is wrong with it. */
    bool damagedAt (uint64_t offset, const std::string& what);

    CInstrument& instrument;
    CInstrumentSerializer& serializer;
    std::string& lastError;
    std::vector<CInstrumentArticulation>& articulations;
    CWaveDataPool& wavePool;

    /** During a load from a file: the opened file, which its long waves keep for their rest
        (null for memory: every wave copies its stream). */
    std::shared_ptr<const CSampleFile> sampleFile;
    /** A wave's head and name as they pass, reused from wave to wave. */
    std::vector<unsigned char> headScratch;
    std::string nameScratch;
};
