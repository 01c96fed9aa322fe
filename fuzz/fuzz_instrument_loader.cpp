// Feeds arbitrary bytes to the ".kci" loader. Whatever the bytes, a load either fails with
// the model empty, or gives a model whose every slot names a sample the pool holds and
// whose every sample can be decoded from start to end. Seeds: fuzz/seeds-fuzz_instrument_loader
// (files the writer produced; tests/core/InstrumentFileSeedsTest.cpp makes them again).
#include "InstrumentData.h"

#include <zita-resampler/resampler.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace
{
// A conversion builds the converter's filter table for its pair of rates, which costs far
// more than the load itself. The converter library keeps a table while someone uses it, so
// the harness holds one converter for every file rate it meets (into 44100, the rate the
// loader converts to). A table is at most 1000 phases of 128 floats (512 kB), so the
// harness starts afresh after 128 rates.
void keepTableFor (uint32_t fileRate)
{
    static std::map<uint32_t, std::unique_ptr<Resampler>> kept;
    if (fileRate == 44100 || kept.count (fileRate) != 0)
        return;
    if (kept.size() >= 128)
        kept.clear();
    auto resampler = std::make_unique<Resampler>();
    if (resampler->setup (fileRate, 44100, 1, 64) == 0)
        kept[fileRate] = std::move (resampler);
}

/** The rates of the tag-20 records (tag 20, length 4, rate) found anywhere in the bytes. */
void keepTablesForRatesIn (const uint8_t* data, size_t size)
{
    static const uint8_t rateRecord[8] = { 20, 0, 0, 0, 4, 0, 0, 0 };
    for (size_t i = 0; i + 12 <= size; ++i)
        if (std::memcmp (data + i, rateRecord, 8) == 0)
            keepTableFor ((uint32_t) data[i + 8] | ((uint32_t) data[i + 9] << 8) | ((uint32_t) data[i + 10] << 16)
                          | ((uint32_t) data[i + 11] << 24));
}

void check (bool condition)
{
    if (! condition)
        std::abort();
}

void decodeWhole (const CWaveData& wave)
{
    uint32_t bitPosition, blockCounter, samplesDelivered, magnitudeMask, signMask, alignShift;
    uint8_t sampleWidth;
    wave.InitCounters (bitPosition, blockCounter, sampleWidth, samplesDelivered, magnitudeMask, signMask, alignShift);
    // 201 values per call at most: a call may cross one block boundary only.
    float out[CWaveData::kBlockSize];
    for (uint32_t done = 0; done <= wave.ReplySamplesCount(); done += CWaveData::kBlockSize)
        if (wave.FillBufferWithSampleData (CWaveData::kBlockSize, out, bitPosition, blockCounter, sampleWidth,
                                           samplesDelivered, magnitudeMask, signMask, alignShift))
            break;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // At 44100, files that store their samples at another rate go through the conversion.
    keepTablesForRatesIn (data, size);
    CInstrument instrument (44100);
    const bool loaded = instrument.LoadCompressedInstrumentFromMemory (data, size);
    check (instrument.isLoaded == loaded);
    check (instrument.sampleRate == 44100);
    if (! loaded)
    {
        check (instrument.articulations.empty() && instrument.wavePool.wavesCount == 0);
        check (instrument.wavePool.sampleRate == 44100);
        return 0;
    }

    const uint32_t waves = instrument.wavePool.wavesCount;
    for (auto& articulation : instrument.articulations)
        for (auto& layer : articulation.layers)
            for (const auto& slot : layer.multyWaves)
                check (slot.waveIdx == kEmptyWaveIdx || slot.waveIdx < waves);

    for (uint32_t i = 0; i < waves; ++i)
    {
        const auto& wave = *instrument.wavePool.ReplyWaveData (i);
        check (wave.channelsCount == 1 || wave.channelsCount == 2);
        check (wave.ReplyDataPtr() != nullptr);
        check (wave.ReplyCompressedDataSizeInBytes() >= wave.ReplyCompressedDataSizeInBits() / 8 + 1);
        decodeWhole (wave);
    }
    return 0;
}
