// Feeds arbitrary bytes to the ".kci" loader. Whatever the bytes, a load either fails with
// the model empty and a reason given, or gives a model whose every slot names a sample the
// pool holds, whose every sample is at the instrument's rate and can be decoded from start
// to end, and whose tables are no larger than the records that made them allow.
// Seeds: fuzz/seeds-fuzz_instrument_loader: files the writer produced
// (tests/tools/make_loader_seeds.cpp makes them again), and slots-after-layer-ends.kci,
// 64 kB of one articulation with 2000 empty slots followed by 2000 pairs of a layer end and
// one empty slot, a shape that once made the model grow with the square of the file.
//
// Nothing is kept from one input to the next: every converter table a file needs is built
// while it loads, so its cost counts against that file (scripts/run-fuzzers.sh turns time
// and memory beyond the budget into failures).
#include "InstrumentData.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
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
    CInstrument instrument (44100);
    const bool loaded = instrument.LoadCompressedInstrumentFromMemory (data, size);
    check (instrument.isLoaded == loaded);
    check (instrument.sampleRate == 44100);
    check (loaded == instrument.lastError.empty());
    if (! loaded)
    {
        check (instrument.articulations.empty() && instrument.wavePool.wavesCount == 0);
        check (instrument.wavePool.sampleRate == 44100);
        return 0;
    }

    // Each articulation takes a tag-7 record (8 bytes), each layer beyond an articulation's
    // first a tag-18 record (8 bytes), each slot a tag-15 record (12 bytes).
    const uint32_t waves = instrument.wavePool.wavesCount;
    size_t layers = 0, slots = 0;
    for (auto& articulation : instrument.articulations)
    {
        layers += articulation.layers.size();
        for (auto& layer : articulation.layers)
        {
            slots += layer.multyWaves.size();
            for (const auto& slot : layer.multyWaves)
                check (slot.waveIdx == kEmptyWaveIdx || slot.waveIdx < waves);
        }
    }
    check (instrument.articulations.size() <= size / 8);
    check (layers <= size / 8 + instrument.articulations.size());
    check (slots <= size / 12);

    if (waves > 0)
        check (instrument.wavePool.sampleRate == 44100);
    for (uint32_t i = 0; i < waves; ++i)
    {
        const auto& wave = *instrument.wavePool.ReplyWaveData (i);
        check (wave.channelsCount == 1 || wave.channelsCount == 2);
        check (wave.sampleRate == 44100);
        check (wave.ReplyDataPtr() != nullptr);
        check (wave.ReplyCompressedDataSizeInBits() <= CWaveData::kMaxStreamBits);
        check (wave.ReplyCompressedDataSizeInBytes() >= wave.ReplyCompressedDataSizeInBits() / 8 + 1);
        decodeWhole (wave);
        std::vector<float> values (wave.ReplySamplesCount());
        wave.decodeToBuffer (values.data());
    }
    return 0;
}
