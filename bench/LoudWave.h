#pragma once

#include "InstrumentData.h"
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

/** Samples in an instrument's file and pool: a 300th of `megabytes` MB each, in 10
    articulations of 6 layers of 5 slots, every sample used once. */
constexpr int kSampleCount = 300;

inline void fillInstrument (CInstrument& instrument, int megabytes)
{
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    const size_t perSample = (size_t) megabytes * 1024 * 1024 / kSampleCount;
    instrument.articulations.resize (10);
    for (int i = 0; i < kSampleCount; ++i)
    {
        instrument.wavePool.AddWaveData (make (perSample, seed, i));
        auto& articulation = instrument.articulations[(size_t) i / 30];
        articulation.name = "articulation " + std::to_string (i / 30);
        articulation.SetLayerVelocity ((unsigned long) (i % 30) / 5, (i % 30) / 5 * 20);
        articulation.AddWaveIdx ((unsigned long) i, (unsigned long) (i % 30) / 5, (unsigned long) i % 5, 0);
    }
    instrument.wavePool.sampleRate = 44100;
}
} // namespace LoudWave
