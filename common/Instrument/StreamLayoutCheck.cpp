#include "StreamLayoutCheck.h"

#include <algorithm>

namespace
{
/** The 8 bits of `stream` that start at bit `position` (bytes fill from their top bit). */
unsigned readStreamByte (const unsigned char* stream, uint64_t position)
{
    const size_t byte = (size_t) (position / 8);
    const unsigned shift = (unsigned) (position % 8);
    const unsigned pair = ((unsigned) stream[byte] << 8) | stream[byte + 1];
    return (pair >> (8 - shift)) & 0xffu;
}
} // namespace

StreamLayoutCheck::StreamLayoutCheck (uint32_t streamBits, uint32_t streamSamples)
    : bits (streamBits), samples (streamSamples), ok (streamBits <= CWaveData::kMaxStreamBits)
{
}

void StreamLayoutCheck::visit (const unsigned char* stream, size_t available)
{
    // Every pass moves `position` by at least 9 bits and must stay within `bits`, so a
    // huge sample count in a short stream fails after a few passes, never loops long.
    while (ok && done < samples)
    {
        if (position + 8 > bits)
        {
            ok = false;
            return;
        }
        // A header is read from the two bytes at position / 8. Once the whole stream
        // (floor(bits / 8) + 1 bytes) is there, that never waits: position + 8 <= bits.
        if (position / 8 + 2 > available)
            return;
        const unsigned width = readStreamByte (stream, position);
        if (width < 1 || width > kWidestSample)
        {
            ok = false;
            return;
        }
        const uint32_t inBlock = std::min<uint32_t> (CWaveData::kBlockSize, samples - done);
        position += 8 + (uint64_t) width * inBlock;
        done += inBlock;
    }
}
