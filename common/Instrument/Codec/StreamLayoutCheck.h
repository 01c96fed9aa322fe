#pragma once

#include "BlockStreamFormat.h"

#include <cstddef>
#include <cstdint>

/**
    Checks that a compressed stream of `bits` bits holds exactly `samples` values as the
    encoder lays them out: blocks of 201 values, each opened by a header of 1 to 25, the last
    block ending at bit `bits`, the whole no longer than BlockStreamFormat::kMaxStreamBits. Only the
    headers are visited, one per block.

    The bytes arrive in pieces, in order, and need not stay: `visit` goes as far as the bytes
    seen so far allow and keeps the one byte a header may still need from the piece, so a
    reader can check a stream through one small reused buffer, each piece while it is still
    in the processor's cache.
*/
class StreamLayoutCheck
{
public:
    /** The widest block header the encoder writes: a sign bit and 24 magnitude bits. */
    static constexpr unsigned kWidestSample = 25;

    /** `headSamples`: the values whose blocks headBits() will cover (0: none). */
    StreamLayoutCheck (uint32_t streamBits, uint32_t streamSamples, uint32_t headSamples = 0);

    /** Visits the headers within the next `count` bytes of the stream. */
    void visit (const unsigned char* piece, size_t count);

    /** After the whole stream (floor(bits / 8) + 1 bytes) was visited: true when it holds
        what the record says. */
    bool holds() const { return ok && done == samples && position == bits; }

    /** The bits from the stream's start to the end of the block that holds value
        headSamples - 1 (the whole stream when it has fewer values); known once those blocks
        were visited. A block always ends inside the head, never across its end. */
    uint64_t headBits() const { return headEnd; }

private:
    const uint32_t bits;
    const uint32_t samples;
    const uint32_t headSamples;
    uint64_t headEnd = 0;
    uint64_t position = 0;
    uint32_t done = 0;
    uint64_t received = 0;     // bytes of the stream seen so far
    unsigned char lastByte = 0; // the last of them
    bool ok = true;
};
