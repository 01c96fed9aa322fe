#pragma once

#include "WaveData.h"

#include <cstddef>
#include <cstdint>

/**
    Writes a CWaveData's compressed block stream: the whole float form at once
    (compressFloatData), or values appended a few blocks at a time while a conversion makes
    them (startAppending, appendValues, finishAppending). Works on the wave's own fields; an
    encoder is a short-lived view of one wave and holds nothing itself.
*/
class CWaveEncoder
{
public:
    explicit CWaveEncoder (CWaveData& target);

    /** False, with the wave left empty, when there is no float data or when the stream would
        be longer than CWaveData::kMaxStreamBits: such a wave is refused, never cut. */
    bool compressFloatData();
    /** Packs the wave's magnitudes [first, first + count) as fields of magnitudeBits + 1 bits. */
    void convert_and_uppend_block (long first, long count, int magnitudeBits);
    /** Appends the low `width` bits of `code`. */
    void appendField (uint32_t code, unsigned width);
    void appendByte (unsigned char value);

    /** Starts an empty stream with room for about `expectedBytes`; it grows when needed. */
    void startAppending (size_t expectedBytes);
    /** Appends whole blocks of values (a short last block only at the end); false when the
        stream would outgrow CWaveData::kMaxStreamBits. */
    bool appendValues (const float* values, size_t count);
    void finishAppending();

private:
    CWaveData& wave;
};
