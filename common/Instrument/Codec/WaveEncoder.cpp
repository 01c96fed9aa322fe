#include "WaveEncoder.h"

#include "BlockCodec.h"

#include <algorithm>
#include <cstring>
#include <juce_core/juce_core.h>
#include <vector>

using namespace BlockCodec;

namespace
{
constexpr size_t kBlockSize = BlockStreamFormat::kBlockSize;
constexpr size_t kPadding = BlockStreamFormat::kStreamPadding;
} // namespace

size_t CWaveEncoder::maxBytesFor (uint64_t count)
{
    const uint64_t blocks = (count + kBlockSize - 1) / kBlockSize;
    const uint64_t bits = blocks * kHeaderBits + count * kMaxWidth;
    return (size_t) std::min<uint64_t> (bits, kMaxStreamBits) / 8 + 1;
}

void CWaveEncoder::startAppending (size_t expectedBytes)
{
    // Not zeroed: the packer writes every byte in order, reading back only the partial byte it
    // wrote itself, and finishAppending clears what lies behind the stream. Clearing a fresh
    // array first would touch every page of it once more.
    capacity = std::max<size_t> (expectedBytes, 64);
    data.reset (new unsigned char[capacity + kPadding]);
    data[0] = 0; // the byte a stream of no bits still has
    compressedBits = 0;
    keepCapacity = false;
}

void CWaveEncoder::startAppendingReusing (size_t expectedBytes)
{
    if (data == nullptr || capacity < expectedBytes)
    {
        capacity = std::max ({ expectedBytes, capacity + capacity / 2, (size_t) 64 });
        data.reset (new unsigned char[capacity + kPadding]);
    }
    data[0] = 0;
    compressedBits = 0;
    keepCapacity = true;
}

void CWaveEncoder::reserveBits (uint64_t bits)
{
    const size_t bytesNeeded = (size_t) (bits / 8) + 1;
    if (bytesNeeded <= capacity)
        return;
    // Grown by half at a time: a few copies for a stream much longer than guessed.
    const size_t grownCapacity = std::max (bytesNeeded, capacity + capacity / 2);
    std::unique_ptr<unsigned char[]> grown (new unsigned char[grownCapacity + kPadding]);
    const size_t kept = (size_t) (compressedBits / 8) + 1;
    if (data != nullptr)
        std::memcpy (grown.get(), data.get(), kept);
    data = std::move (grown);
    capacity = grownCapacity;
}

bool CWaveEncoder::appendValues (const float* values, size_t count)
{
    for (size_t done = 0; done < count;)
    {
        const float* block = values + done;
        const size_t n = std::min (kBlockSize, count - done);
        const unsigned bits = bitLength (quantize (largestMagnitude (block, n)));
        const uint64_t end = (uint64_t) compressedBits + kHeaderBits + (uint64_t) (bits + 1) * n;
        if (end > kMaxStreamBits)
            return false;
        reserveBits (end);
        for (size_t i = 0; i < n; ++i)
            magnitudes[i] = quantize (block[i]);
        putByteToBuff ((unsigned char) (bits + 1));
        convert_and_uppend_block (0, (long) n, (int) bits);
        done += n;
    }
    return true;
}

void CWaveEncoder::finishAppending()
{
    if (data == nullptr)
        return;
    // The last byte's bits past the stream are zeros already (the packer stores whole words);
    // the padding behind it is cleared here. What lies beyond the padding is never read: the
    // stream's owner knows its length.
    const size_t bytes = ReplyBytes();
    std::memset (data.get() + bytes, 0, kPadding);
    // Give back a guess that was well too large, unless the array is kept for the next stream.
    if (! keepCapacity && capacity - bytes > bytes / 8 + 64)
    {
        std::unique_ptr<unsigned char[]> exact (new unsigned char[bytes + kPadding]);
        std::memcpy (exact.get(), data.get(), bytes + kPadding);
        data = std::move (exact);
        capacity = bytes;
    }
}

unsigned char* CWaveEncoder::takeStream()
{
    capacity = 0;
    compressedBits = 0;
    return data.release();
}

bool CWaveEncoder::compressFloatData (const float* values, size_t count)
{
    return encode (values, count, false);
}

bool CWaveEncoder::compressFloatDataReusing (const float* values, size_t count)
{
    return encode (values, count, true);
}

bool CWaveEncoder::encode (const float* values, size_t count, bool reuse)
{
    if (!reuse)
    {
        data.reset();
        capacity = 0;
    }
    compressedBits = 0;
    if (values == nullptr)
        return false;

    const size_t blocks = (count + kBlockSize - 1) / kBlockSize;

    // First pass: each block's width from its largest magnitude, and so the exact length.
    std::vector<uint8_t> magnitudeBits (blocks);
    uint64_t totalBits = 0;
    for (size_t b = 0; b < blocks; ++b)
    {
        const float* block = values + b * kBlockSize;
        const size_t n = std::min (kBlockSize, count - b * kBlockSize);
        // Truncation is monotonic, so the largest magnitude is that of the largest |x|.
        magnitudeBits[b] = (uint8_t) bitLength (quantize (largestMagnitude (block, n)));
        totalBits += kHeaderBits + (uint64_t) (magnitudeBits[b] + 1) * n;
    }
    // Cutting the sample to what fits would silence its end without a word: refuse it whole.
    if (totalBits > kMaxStreamBits)
        return false;

    // The packer writes every byte in order (whole words whose bytes past the last bit are
    // zero), so only the tail that its last word does not reach needs clearing beforehand.
    const size_t bytes = (size_t) (totalBits / 8) + 1;
    if (data == nullptr || capacity < bytes)
    {
        // Reused, it grows by half at least: samples of a folder differ a little in size, and
        // every array made afresh for one slightly longer costs its pages' first touch again.
        capacity = reuse ? std::max (bytes, capacity + capacity / 2) : bytes;
        data.reset (new unsigned char[capacity + kPadding]);
    }
    std::memset (data.get() + bytes - 1, 0, kPadding + 1);

    for (size_t b = 0; b < blocks; ++b)
    {
        const float* block = values + b * kBlockSize;
        const size_t n = std::min (kBlockSize, count - b * kBlockSize);
        for (size_t i = 0; i < n; ++i)
            magnitudes[i] = quantize (block[i]);
        putByteToBuff ((unsigned char) (magnitudeBits[b] + 1));
        convert_and_uppend_block (0, (long) n, magnitudeBits[b]);
    }
    jassert (compressedBits == totalBits);
    return true;
}

void CWaveEncoder::convert_and_uppend_block (long first, long count, int magnitudeBits)
{
    if (data == nullptr || first < 0 || count <= 0 || (size_t) first + (size_t) count > kBlockSize)
        return;
    const unsigned n = (unsigned) juce::jlimit (0, 24, magnitudeBits);
    const unsigned width = n + 1;
    if ((uint64_t) compressedBits + (uint64_t) count * width > (uint64_t) capacity * 8)
        return;

    const uint32_t magnitudeMask = (uint32_t) ((1ull << n) - 1);
    const uint32_t* words = magnitudes + first;

    // Two fields at a time join into one value of 2 * width bits (vector code), which goes
    // into a right-aligned accumulator. After each pair the pending bits, at most
    // 7 + 2 * 25 = 57, are stored as one big-endian word from the current byte: its bytes
    // past the last bit are zeros, and the next word starts at the last byte not yet whole,
    // so every byte is written in order. The padding keeps the word inside the array.
    unsigned char* out = data.get() + (compressedBits >> 3);
    unsigned pending = compressedBits & 7;
    uint64_t accumulator = pending != 0 ? (uint64_t) (*out >> (8 - pending)) : 0u;
    const unsigned pairWidth = 2 * width;

    auto emit = [&] (uint64_t bits, unsigned bitCount)
    {
        accumulator = (accumulator << bitCount) | bits;
        pending += bitCount;
        storeBigEndian64 (out, accumulator << (64 - pending));
        out += pending >> 3;
        pending &= 7;
    };

    uint64_t pairs[(kBlockSize + 1) / 2];
    const long pairCount = count / 2;
    for (long k = 0; k < pairCount; ++k)
    {
        const uint32_t a = words[2 * k], b = words[2 * k + 1];
        const uint64_t fieldA = ((a >> 31) << n) | (a & magnitudeMask);
        const uint64_t fieldB = ((b >> 31) << n) | (b & magnitudeMask);
        pairs[k] = (fieldA << width) | fieldB;
    }
    for (long k = 0; k < pairCount; ++k)
        emit (pairs[k], pairWidth);
    if ((count & 1) != 0)
    {
        const uint32_t a = words[count - 1];
        emit (((a >> 31) << n) | (a & magnitudeMask), width);
    }

    compressedBits += (uint32_t) (count * width);
}

void CWaveEncoder::appendField (uint32_t code, unsigned width)
{
    if (data == nullptr || (uint64_t) compressedBits + width > (uint64_t) capacity * 8)
        return;
    unsigned char* out = data.get() + (compressedBits >> 3);
    const unsigned pending = compressedBits & 7;
    // The bits of the partial byte already written are kept; an untouched byte is not read.
    uint64_t accumulator = pending != 0 ? (uint64_t) (*out & (0xff00u >> pending)) << 56 : 0u;
    accumulator |= (uint64_t) (code & ((1u << width) - 1u)) << (64 - pending - width);
    storeBigEndian64 (out, accumulator);
    compressedBits += width;
}

void CWaveEncoder::putBitToBuff (bool bit)
{
    appendField (bit ? 1u : 0u, 1);
}

void CWaveEncoder::putByteToBuff (unsigned char value)
{
    appendField (value, 8);
}
