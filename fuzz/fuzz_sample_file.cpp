// Feeds arbitrary bytes, as a WAV, AIFF, FLAC or Ogg Vorbis file, to the function a drop on a
// grid cell calls (CInstrument::loadWaveToPool). The first byte picks the file's extension
// (bits 0-1) and the pool's rate (bits 2-3); the rest is the file. Whatever the bytes, either
// the drop fails with a reason and the pool is unchanged, or the pool holds one wave at its
// rate, with frames, whose stream decodes from start to end. A fresh instrument per input:
// every converter table a drop needs is built, and counted, in that input's time.
// Seeds: fuzz/seeds-fuzz_sample_file (tests/core/AudioFileReadTest.cpp makes them again).
#include "FuzzFiles.h"
#include "InstrumentData.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

using FuzzFiles::check;

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const char* const extensions[] = { ".wav", ".aif", ".flac", ".ogg" };
    static const uint32_t poolRates[] = { 44100, 48000, 22050, 96000 };

    static const juce::File inputFolder = FuzzFiles::folder ("korv-fuzz-sample-file");
    const auto file = inputFolder.getChildFile (juce::String ("input") + extensions[data[0] & 3]);
    check (file.replaceWithData (data + 1, size - 1));

    CInstrument instrument (poolRates[(data[0] >> 2) & 3]);
    unsigned long index = 12345;
    const bool loaded = instrument.loadWaveToPool (file.getFullPathName().toRawUTF8(), index);
    file.deleteFile();

    const auto& pool = instrument.wavePool;
    if (! loaded)
    {
        check (! instrument.lastError.empty());
        check (index == 12345);
        check (pool.wavesCount == 0 && pool.items.empty());
        return 0;
    }
    check (instrument.lastError.empty());
    check (index == 0 && pool.wavesCount == 1);
    const auto& wave = *pool.ReplyWaveData (0);
    check (wave.sampleRate == pool.sampleRate);
    check (wave.channelsCount == 1 || wave.channelsCount == 2);
    check (wave.IsStereo() == (wave.channelsCount == 2));
    check (wave.ReplyFramesCount() > 0);
    check (wave.ReplySamplesCount() > 0 && wave.ReplySamplesCount() % (uint32_t) wave.channelsCount == 0);
    check (wave.ReplyFloatData() == nullptr && wave.ReplyDataPtr() != nullptr);
    check (wave.ReplyCompressedDataSizeInBytes() >= wave.ReplyCompressedDataSizeInBits() / 8 + 1);
    std::vector<float> values (wave.ReplySamplesCount());
    wave.decodeToBuffer (values.data());
    return 0;
}
