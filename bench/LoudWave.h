#pragma once

#include "WaveData.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

/**
    Benchmark material made without the encoder: stereo streams of 24-bit blocks of noise at
    44100 Hz, so that file sizes are exact and no benchmark measures the encoder by accident.
*/
namespace LoudWave
{
/** A block of 201 values at 24 bits: 8 + 201 x 24 = 4832 bits = 604 bytes, so every block
    starts on a byte and its header is a whole byte. */
constexpr size_t kBlockBytes = 604;
constexpr uint32_t kBlockBits = 4832;
constexpr unsigned char kBlockHeader = 24; // a sign bit and 23 magnitude bits

/** A wave of about `approximateBytes` of stream named "sample <number>"; `seed` moves on. */
inline CWaveData* make (size_t approximateBytes, uint64_t& seed, int number)
{
    // An even number of blocks keeps the stereo samples count even.
    const size_t blocks = std::max<size_t> (2, approximateBytes / kBlockBytes) & ~(size_t) 1;
    const size_t streamBytes = blocks * kBlockBytes + 1;
    auto* data = new unsigned char[streamBytes + CWaveData::kStreamPadding];
    for (size_t i = 0; i + 8 <= streamBytes; i += 8)
    {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        std::memcpy (data + i, &seed, 8);
    }
    for (size_t b = 0; b < blocks; ++b)
        data[b * kBlockBytes] = kBlockHeader;
    std::memset (data + blocks * kBlockBytes, 0, 1 + CWaveData::kStreamPadding);
    auto* wave = new CWaveData (data, (unsigned long) (blocks * kBlockBits), 2, 44100,
                                (unsigned long) (blocks * CWaveData::kBlockSize), streamBytes);
    wave->SetDisplayName (("sample " + std::to_string (number)).c_str());
    return wave;
}
} // namespace LoudWave
