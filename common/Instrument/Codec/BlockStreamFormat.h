#pragma once

#include <cstddef>
#include <cstdint>

/**
    The facts of the compressed block stream that the ".kci" format fixes and that every reader
    and writer of a stream shares: the block length, the padding behind an owned stream and the
    longest stream.
*/
struct BlockStreamFormat
{
    /** Values per block of the stream; fixed by the file format. */
    static constexpr uint8_t kBlockSize = 201;

    /** Bytes after the stored stream that every owner of a stream keeps zeroed, so the
        decoder can read whole words at any bit position without a bounds test. */
    static constexpr size_t kStreamPadding = 8;

    /** The longest stream, in bits, that the encoder makes, a file may carry and a wave adopts.
        2^31 keeps every bit position of a reading cursor (32 bits) far from wrapping, and
        still holds over 85 million values at the widest 25 bits: more than three and a half
        minutes of stereo at 192 kHz. */
    static constexpr uint32_t kMaxStreamBits = 1u << 31;

    /** Makes `bytes` (a stream of `bits` bits in floor(bits / 8) + 1 bytes, and kStreamPadding
        bytes behind them) read as the encoder leaves a stream: the bits after its end zero,
        whatever a file held there, and the padding zero. */
    static void closeStream (unsigned char* bytes, uint64_t bits)
    {
        const size_t streamBytes = (size_t) (bits / 8) + 1;
        bytes[streamBytes - 1] &= (unsigned char) (0xff00u >> (bits % 8));
        for (size_t i = 0; i < kStreamPadding; ++i)
            bytes[streamBytes + i] = 0;
    }
};
