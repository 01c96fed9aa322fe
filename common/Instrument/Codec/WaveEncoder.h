#pragma once

#include "BlockStreamFormat.h"

#include <cstddef>
#include <cstdint>
#include <memory>

/**
    Writes a compressed block stream into a buffer of its own: a whole float array at once
    (compressFloatData), or values appended a few blocks at a time while a conversion makes
    them (startAppending, appendValues, finishAppending). takeStream then hands the finished
    stream to its owner, a sample. The encoder knows nothing of samples: it turns floats into
    the stream's bytes.
*/
class CWaveEncoder
{
public:
    /** Encodes `count` interleaved values into a stream of exactly the size they need. False,
        with no stream kept, when it would be longer than kMaxStreamBits: such a sample is
        refused, never cut. */
    bool compressFloatData (const float* values, size_t count);
    /** The same into the array that the last encoding left (see ReplyStream), which grows only
        when a stream needs more: an encoder that encodes sample after sample writes memory it
        has touched before instead of fresh pages. */
    bool compressFloatDataReusing (const float* values, size_t count);
    /** The stream as the last encoding left it, kStreamPadding zero bytes behind ReplyBytes();
        the encoder keeps it (null before any encoding and after takeStream). */
    const unsigned char* ReplyStream() const { return data.get(); }

    /** The most bytes a stream of `count` values can take (every block at full width), so
        that appends into an array of that size never grow it. */
    static size_t maxBytesFor (uint64_t count);

    /** Starts an empty stream with room for about `expectedBytes`; it grows when needed. */
    void startAppending (size_t expectedBytes);
    /** The same in the array that the last encoding left, grown only when `expectedBytes`
        need more, and kept at its size when finished, as compressFloatDataReusing keeps it. */
    void startAppendingReusing (size_t expectedBytes);
    /** Appends whole blocks of values (a short last block only at the end); false when the
        stream would outgrow kMaxStreamBits. */
    bool appendValues (const float* values, size_t count);
    void finishAppending();

    /** The finished stream: ReplyBits() bits in ReplyBytes() bytes (floor(bits / 8) + 1),
        followed by kStreamPadding zero bytes, in an array made with new[] that the caller owns
        from now on. The encoder is empty afterwards. */
    unsigned char* takeStream();
    uint32_t ReplyBits() const { return compressedBits; }
    size_t ReplyBytes() const { return (size_t) (compressedBits / 8) + 1; }

    /** Packs the working words magnitudes[first, first + count) as fields of magnitudeBits + 1
        bits: the sign bit, then the magnitude. The block's header goes before, by putByteToBuff. */
    void convert_and_uppend_block (long first, long count, int magnitudeBits);
    void putBitToBuff (bool bit);
    void putByteToBuff (unsigned char value);

    /** One block's working words (each value's magnitude with its sign in bit 31). */
    uint32_t magnitudes[BlockStreamFormat::kBlockSize] = {};

private:
    /** Appends the low `width` bits of `code`. */
    void appendField (uint32_t code, unsigned width);
    /** Makes room for a stream of `bits` bits; the array grows by half at a time. */
    void reserveBits (uint64_t bits);
    bool encode (const float* values, size_t count, bool reuse);

    std::unique_ptr<unsigned char[]> data;
    size_t capacity = 0; // bytes usable by the appends; kStreamPadding more exist behind them
    bool keepCapacity = false; // the appends reuse the array: finishing does not shrink it
    uint32_t compressedBits = 0;
};
