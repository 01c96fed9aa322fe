#include "StreamView.h"

#include "BlockCodec.h"

#include <algorithm>

using namespace BlockCodec;

namespace
{
constexpr size_t kBlockSize = BlockStreamFormat::kBlockSize;
} // namespace

uint32_t CStreamView::readBits (uint64_t bitPos, unsigned width) const
{
    // Every view has the padding behind its stream, so an 8-byte read from any byte of the
    // stream stays inside the array.
    if (width == 0 || bitPos >= bits)
        return 0;
    uint64_t word = loadBigEndian64 (data + (bitPos >> 3)) << (bitPos & 7);
    const uint64_t available = bits - bitPos;
    if (available < 64)
        word &= ~(~0ull >> available);
    return (uint32_t) (word >> (64 - width));
}

void CStreamView::decodeRun (uint64_t bitPos, unsigned width, float* out, size_t count) const
{
    if (width == 0)
    {
        std::fill (out, out + count, 0.0f);
        return;
    }
    if (bitPos + (uint64_t) count * width > bits)
    {
        // Only a damaged stream gets here: its values run past the bytes present.
        for (size_t i = 0; i < count; ++i, bitPos += width)
            out[i] = fieldToFloat (readBits (bitPos, width), width);
        return;
    }

#if KORV_CODEC_AVX2
    if (count >= 8 && cpuHasAvx2())
    {
        // Its 16-byte reads must stay inside the array: the stream's bytes plus the padding.
        const uint64_t firstByte = bitPos >> 3;
        const unsigned phase = (unsigned) (bitPos & 7);
        const uint64_t furthest = firstByte + ((phase + 4 * width) >> 3) + 16;
        size_t groups = count / 8;
        if (furthest > arrayBytes)
            groups = 0;
        else
            groups = (size_t) std::min<uint64_t> (groups, (arrayBytes - furthest) / width + 1);
        decodeGroupsAvx2 (data + firstByte, phase, width, groups, out);
        out += groups * 8;
        count -= groups * 8;
        bitPos += (uint64_t) groups * 8 * width;
    }
#endif
    for (; count > kBlockSize; count -= kBlockSize, out += kBlockSize, bitPos += (uint64_t) kBlockSize * width)
        decodeWords (data, bitPos, width, out, kBlockSize);
    decodeWords (data, bitPos, width, out, count);
}

void CStreamView::decodeAll (float* out, size_t samples) const
{
    size_t done = 0;
    uint64_t bitPos = 0;
    while (done < samples && bitPos < bits)
    {
        const unsigned width = std::min (readBits (bitPos, kHeaderBits), kMaxWidth);
        bitPos += kHeaderBits;
        const size_t n = std::min (kBlockSize, samples - done);

        // Values are decoded while they start inside the stream; the rest stay zero.
        size_t k = 0;
        if (bitPos < bits)
            k = width == 0 ? n : (size_t) std::min<uint64_t> (n, (bits - bitPos + width - 1) / width);
        decodeRun (bitPos, width, out + done, k);
        bitPos += (uint64_t) k * width;
        done += k;
        if (k < n)
            break;
    }
    std::fill (out + done, out + samples, 0.0f);
}

uint64_t CStreamView::fillCursor (float* out, uint64_t count, uint64_t streamBits, uint32_t& bitPosition,
                                  uint32_t& blockCounter, uint8_t& sampleWidth, uint32_t& magnitudeMask,
                                  uint32_t& signMask, uint32_t& alignShift) const
{
    uint64_t bitPos = bitPosition;
    unsigned width = std::min<unsigned> (sampleWidth, kMaxWidth);
    uint32_t counter = std::min<uint32_t> (blockCounter, kBlockSize);
    uint64_t done = 0;
    while (done < count)
    {
        if (counter >= kBlockSize)
        {
            if (bitPos >= bits && bitPos < streamBits)
                break;
            // A header of 0, what the end of a stream reads as, gives zeros and takes no bits.
            const unsigned header = std::min (readBits (bitPos, kHeaderBits), kMaxWidth);
            bitPos += kHeaderBits;
            counter = 0;
            width = header;
            sampleWidth = (uint8_t) header;
            magnitudeMask = kWidthTables.magnitudeMask[header];
            signMask = kWidthTables.signMask[header];
            alignShift = kWidthTables.alignShift[header];
        }
        const size_t take = (size_t) std::min<uint64_t> (count - done, kBlockSize - counter);
        decodeRun (bitPos, width, out + done, take);
        done += take;
        bitPos += (uint64_t) take * width;
        counter += (uint32_t) take;
    }
    bitPosition = (uint32_t) bitPos;
    blockCounter = counter;
    return done;
}
