#pragma once

#include "InstArticulation.h"
#include "WaveDataPool.h"
#include "instrument_serializer.h"

#include <string>
#include <vector>

class CInstrument;

/**
    Writes a CInstrument to a ".kci" file through its serializer; one object serves one save.
    True only when the whole file is on disk; otherwise the file that was there stays and the
    model's lastError says why. What the format cannot hold is refused before anything is
    written.
*/
class CInstrumentFileWriter
{
public:
    explicit CInstrumentFileWriter (CInstrument& model);

    CInstrumentFileWriter (const CInstrumentFileWriter&) = delete;
    CInstrumentFileWriter& operator= (const CInstrumentFileWriter&) = delete;

    bool save (const char* path);

private:
    /** Checks everything a save could refuse before a byte is written; false with lastError. */
    bool checkSavable (const std::string& subject);

    CInstrument& instrument;
    CInstrumentSerializer& serializer;
    std::string& lastError;
    std::vector<CInstrumentArticulation>& articulations;
    CWaveDataPool& wavePool;
};
