#include "WaveEncoder.h"

#include "BlockCodec.h"

#include <algorithm>
#include <cstring>
#include <juce_core/juce_core.h>
#include <vector>

using namespace BlockCodec;

CWaveEncoder::CWaveEncoder (CWaveData& target)
    : wave (target)
{
}

void CWaveEncoder::startAppending (size_t expectedBytes)
{
    wave.releaseStream();
    delete[] wave.magnitudes;
    wave.magnitudes = new uint32_t[CWaveData::kBlockSize];
    wave.magnitudesCount = CWaveData::kBlockSize;
    wave.writeCapacity = std::max<size_t> (expectedBytes, 64);
    wave.compressedData = new unsigned char[wave.writeCapacity + CWaveData::kStreamPadding]();
    wave.compressedBits = 0;
}

bool CWaveEncoder::appendValues (const float* values, size_t count)
{
    for (size_t done = 0; done < count;)
    {
        const float* block = values + done;
        const size_t n = std::min<size_t> (CWaveData::kBlockSize, count - done);
        const unsigned bits = bitLength (quantize (largestMagnitude (block, n)));
        const uint64_t end = (uint64_t) wave.compressedBits + kHeaderBits + (uint64_t) (bits + 1) * n;
        if (end > kMaxStreamBits)
            return false;

        const size_t bytesNeeded = (size_t) (end / 8) + 1;
        if (bytesNeeded > wave.writeCapacity)
        {
            // Grown by half at a time: a few copies for a stream much longer than guessed.
            const size_t capacity = std::max (bytesNeeded, wave.writeCapacity + wave.writeCapacity / 2);
            auto* grown = new unsigned char[capacity + CWaveData::kStreamPadding]();
            std::memcpy (grown, wave.compressedData, (size_t) (wave.compressedBits / 8) + 1);
            delete[] wave.compressedData;
            wave.compressedData = grown;
            wave.writeCapacity = capacity;
        }
        for (size_t i = 0; i < n; ++i)
            wave.magnitudes[i] = quantize (block[i]);
        appendByte ((unsigned char) (bits + 1));
        convert_and_uppend_block (0, (long) n, (int) bits);
        done += n;
    }
    return true;
}

void CWaveEncoder::finishAppending()
{
    delete[] wave.magnitudes;
    wave.magnitudes = nullptr;
    wave.magnitudesCount = 0;
    if (wave.compressedData == nullptr)
        return;
    wave.compressedBytes = (size_t) (wave.compressedBits / 8) + 1;
    wave.readableBytes = wave.compressedBytes;
    // Give back a guess that was well too large; the bytes past the stream are zeros already.
    if (wave.writeCapacity - wave.compressedBytes > wave.compressedBytes / 8 + 64)
    {
        auto* exact = new unsigned char[wave.compressedBytes + CWaveData::kStreamPadding]();
        std::memcpy (exact, wave.compressedData, wave.compressedBytes);
        delete[] wave.compressedData;
        wave.compressedData = exact;
    }
    wave.writeCapacity = 0;
}

bool CWaveEncoder::compressFloatData()
{
    if (wave.floatData == nullptr)
        return false;

    wave.releaseStream();
    delete[] wave.magnitudes;
    wave.magnitudes = nullptr;

    const size_t count = wave.samplesCount;
    const size_t blocks = (count + CWaveData::kBlockSize - 1) / CWaveData::kBlockSize;

    // One block of working words at a time: the whole wave is never held twice.
    wave.magnitudes = new uint32_t[CWaveData::kBlockSize];
    wave.magnitudesCount = CWaveData::kBlockSize;

    // First pass: each block's width from its largest magnitude, and so the exact length.
    std::vector<uint8_t> magnitudeBits (blocks);
    uint64_t totalBits = 0;
    for (size_t b = 0; b < blocks; ++b)
    {
        const float* block = wave.floatData + b * CWaveData::kBlockSize;
        const size_t n = std::min<size_t> (CWaveData::kBlockSize, count - b * CWaveData::kBlockSize);
        // Truncation is monotonic, so the largest magnitude is that of the largest |x|.
        magnitudeBits[b] = (uint8_t)bitLength (quantize (largestMagnitude (block, n)));
        totalBits += kHeaderBits + (uint64_t)(magnitudeBits[b] + 1) * n;
    }

    // Cutting the wave to what fits would silence its end without a word: refuse it whole.
    if (totalBits > kMaxStreamBits)
    {
        delete[] wave.floatData;
        wave.floatData = nullptr;
        wave.samplesCount = 0;
        wave.framesCount = 0;
        return false;
    }

    // The packer writes every byte in order (whole words whose bytes past the last bit are
    // zero), so only the tail that its last word does not reach needs clearing beforehand.
    const size_t bytes = (size_t)(totalBits / 8) + 1;
    wave.compressedData = new unsigned char[bytes + CWaveData::kStreamPadding];
    std::memset (wave.compressedData + bytes - 1, 0, CWaveData::kStreamPadding + 1);
    wave.compressedBytes = bytes;
    wave.readableBytes = bytes;
    wave.writeCapacity = bytes;
    wave.compressedBits = 0;

    for (size_t b = 0; b < blocks; ++b)
    {
        const float* block = wave.floatData + b * CWaveData::kBlockSize;
        const size_t n = std::min<size_t> (CWaveData::kBlockSize, count - b * CWaveData::kBlockSize);
        for (size_t i = 0; i < n; ++i)
            wave.magnitudes[i] = quantize (block[i]);
        appendByte ((unsigned char)(magnitudeBits[b] + 1));
        convert_and_uppend_block (0, (long)n, magnitudeBits[b]);
    }
    jassert (wave.compressedBits == totalBits);

    wave.writeCapacity = 0;
    delete[] wave.magnitudes;
    wave.magnitudes = nullptr;
    wave.magnitudesCount = 0;
    delete[] wave.floatData;
    wave.floatData = nullptr;
    return true;
}

void CWaveEncoder::convert_and_uppend_block (long first, long count, int magnitudeBits)
{
    if (wave.magnitudes == nullptr || first < 0 || count <= 0 || (size_t)first + (size_t)count > wave.magnitudesCount)
        return;
    const unsigned n = (unsigned)juce::jlimit (0, 24, magnitudeBits);
    const unsigned width = n + 1;
    if ((uint64_t)wave.compressedBits + (uint64_t)count * width > (uint64_t)wave.writeCapacity * 8)
        return;

    const uint32_t magnitudeMask = (uint32_t)((1ull << n) - 1);
    const uint32_t* words = wave.magnitudes + first;

    // Two fields at a time join into one value of 2 * width bits (vector code), which goes
    // into a right-aligned accumulator. After each pair the pending bits, at most
    // 7 + 2 * 25 = 57, are stored as one big-endian word from the current byte: its bytes
    // past the last bit are zeros, and the next word starts at the last byte not yet whole,
    // so every byte is written in order. The padding keeps the word inside the array.
    unsigned char* out = wave.compressedData + (wave.compressedBits >> 3);
    unsigned pending = wave.compressedBits & 7;
    uint64_t accumulator = pending != 0 ? (uint64_t)(*out >> (8 - pending)) : 0u;
    const unsigned pairWidth = 2 * width;

    auto emit = [&] (uint64_t bits, unsigned bitCount)
    {
        accumulator = (accumulator << bitCount) | bits;
        pending += bitCount;
        storeBigEndian64 (out, accumulator << (64 - pending));
        out += pending >> 3;
        pending &= 7;
    };

    uint64_t pairs[(CWaveData::kBlockSize + 1) / 2];
    for (long done = 0; done < count;)
    {
        const long chunk = std::min<long> (count - done, CWaveData::kBlockSize);
        const uint32_t* chunkWords = words + done;
        const long pairCount = chunk / 2;
        for (long k = 0; k < pairCount; ++k)
        {
            const uint32_t a = chunkWords[2 * k], b = chunkWords[2 * k + 1];
            const uint64_t fieldA = ((a >> 31) << n) | (a & magnitudeMask);
            const uint64_t fieldB = ((b >> 31) << n) | (b & magnitudeMask);
            pairs[k] = (fieldA << width) | fieldB;
        }
        for (long k = 0; k < pairCount; ++k)
            emit (pairs[k], pairWidth);
        if ((chunk & 1) != 0)
        {
            const uint32_t a = chunkWords[chunk - 1];
            emit (((a >> 31) << n) | (a & magnitudeMask), width);
        }
        done += chunk;
    }

    wave.compressedBits += (uint32_t)(count * width);
}

void CWaveEncoder::appendField (uint32_t code, unsigned width)
{
    if (wave.compressedData == nullptr || (uint64_t)wave.compressedBits + width > (uint64_t)wave.writeCapacity * 8)
        return;
    unsigned char* out = wave.compressedData + (wave.compressedBits >> 3);
    const unsigned pending = wave.compressedBits & 7;
    uint64_t accumulator = (uint64_t)(*out & (0xff00u >> pending)) << 56;
    accumulator |= (uint64_t)(code & ((1u << width) - 1u)) << (64 - pending - width);
    storeBigEndian64 (out, accumulator);
    wave.compressedBits += width;
}

void CWaveEncoder::appendByte (unsigned char value)
{
    appendField (value, 8);
}
