#include "StreamLayoutCheck.h"

#include <algorithm>

StreamLayoutCheck::StreamLayoutCheck (uint32_t streamBits, uint32_t streamSamples, uint32_t headSamples)
    : bits (streamBits), samples (streamSamples), headSamples (std::min (headSamples, streamSamples)), ok (streamBits <= BlockStreamFormat::kMaxStreamBits)
{
}

void StreamLayoutCheck::visit (const unsigned char* piece, size_t count)
{
    const uint64_t pieceStart = received;
    received += count;
    // A header needs the two bytes at position / 8; the first may be the last of the piece
    // before, which is why that byte is kept.
    const auto byteAt = [&] (uint64_t index) { return index < pieceStart ? lastByte : piece[index - pieceStart]; };

    // Every pass moves `position` by at least 9 bits and must stay within `bits`, so a
    // huge sample count in a short stream fails after a few passes, never loops long.
    while (ok && done < samples)
    {
        if (position + 8 > bits)
        {
            ok = false;
            break;
        }
        // Once the whole stream (floor(bits / 8) + 1 bytes) is there, this never waits:
        // position + 8 <= bits.
        const uint64_t first = position / 8;
        if (first + 2 > received)
            break;
        const unsigned pair = ((unsigned) byteAt (first) << 8) | byteAt (first + 1);
        const unsigned width = (pair >> (8 - position % 8)) & 0xffu;
        if (width < 1 || width > kWidestSample)
        {
            ok = false;
            break;
        }
        const uint32_t inBlock = std::min<uint32_t> (BlockStreamFormat::kBlockSize, samples - done);
        const bool headDone = done >= headSamples;
        position += 8 + (uint64_t) width * inBlock;
        done += inBlock;
        if (! headDone && done >= headSamples)
            headEnd = position;
    }
    if (count > 0)
        lastByte = piece[count - 1];
}
