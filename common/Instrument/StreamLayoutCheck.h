#pragma once

#include "WaveData.h"

#include <cstddef>
#include <cstdint>

/**
    Checks that a compressed stream of `bits` bits holds exactly `samples` values as the
    encoder lays them out: blocks of 201 values, each opened by a header of 1 to 25, the last
    block ending at bit `bits`, the whole no longer than CWaveData::kMaxStreamBits. Only the
    headers are visited, one per block.

    The bytes may arrive in pieces: `visit` goes as far as the bytes read so far allow, so a
    reader can check each piece while it is still in the processor's cache.
*/
class StreamLayoutCheck
{
public:
    /** The widest block header the encoder writes: a sign bit and 24 magnitude bits. */
    static constexpr unsigned kWidestSample = 25;

    StreamLayoutCheck (uint32_t streamBits, uint32_t streamSamples);

    /** Visits the headers within the first `available` bytes of `stream`. */
    void visit (const unsigned char* stream, size_t available);

    /** After the whole stream (floor(bits / 8) + 1 bytes) was visited: true when it holds
        what the record says. */
    bool holds() const { return ok && done == samples && position == bits; }

private:
    const uint32_t bits;
    const uint32_t samples;
    uint64_t position = 0;
    uint32_t done = 0;
    bool ok = true;
};
