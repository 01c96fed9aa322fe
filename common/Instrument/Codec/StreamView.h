#pragma once

#include <cstddef>
#include <cstdint>

/**
    A compressed block stream in memory, as its decoders see it: the bytes, followed by
    kStreamPadding zero bytes, and the bits they hold. Bits past `bits` read as zero whatever
    the bytes hold there, and no decoder reads past `arrayBytes`. The memory belongs to
    whoever made the view; a view only reads it.
*/
class CStreamView
{
public:
    const unsigned char* data = nullptr;
    uint64_t bits = 0;
    size_t arrayBytes = 0; // bytes of `data` that exist, the padding included

    /** The `width` bits at `bitPos` (0 to 32 bits), right-aligned. */
    uint32_t readBits (uint64_t bitPos, unsigned width) const;
    /** Decodes `count` values of `width` bits from `bitPos`: SSE2 or AVX2 where they exist. */
    void decodeRun (uint64_t bitPos, unsigned width, float* out, size_t count) const;
    /** Decodes the first `samples` values of the stream; values it does not hold are zero. */
    void decodeAll (float* out, size_t samples) const;

    /** The reading cursor: decodes up to `count` values from where the cursor's fields say,
        block by block, reading a block's header when its first value is asked for (a header
        above 25, so a damaged stream, counts as 25). It stops before a block that starts past
        this view's bits while the stream itself (`streamBits`) goes on: the rest is not in this
        view, and the cursor waits there. Returns the values decoded. */
    uint64_t fillCursor (float* out, uint64_t count, uint64_t streamBits, uint32_t& bitPosition, uint32_t& blockCounter,
                         uint8_t& sampleWidth, uint32_t& magnitudeMask, uint32_t& signMask, uint32_t& alignShift) const;
};
