#pragma once

#include "InstArticulation.h"
#include "instrument_serializer.h"

#include <cstdint>
#include <vector>

/**
    The parts of a ".kci" file around its wave records, one definition for every writer: the
    model's (CInstrumentFileWriter) and one that writes samples as they are made, without a
    pool. Between the opening and the closing come exactly `waveCount` wave records
    (CInstrumentSerializer::putCompressedWaveRecord), in wave number order.
*/
class CInstrumentFileLayout
{
public:
    /** Header, version, vendor, instrument start, the stored waves' rate and their count. */
    static void putOpening (CInstrumentSerializer& serializer, uint32_t rate, uint32_t waveCount);
    /** Waves end, every articulation with its layers and slots, instrument end. A slot holds a
        pool index; it is written as waveNumbers[index], and as empty (4294967295) when the
        index is outside the table, so that an empty cell keeps its column. */
    static void putClosing (CInstrumentSerializer& serializer, std::vector<CInstrumentArticulation>& articulations,
                            const std::vector<uint32_t>& waveNumbers);
    /** A record of no payload: the tag and a length of 0. */
    static void putMarker (CInstrumentSerializer& serializer, eTagTypes tag);
};
