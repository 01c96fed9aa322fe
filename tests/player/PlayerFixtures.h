#pragma once

#include "InstArticulation.h"
#include "InstrumentPlayer.h"
#include "WaveData.h"
#include "WaveDataPool.h"

#include <functional>
#include <vector>

/** Pools, articulations and offline rendering for the player's tests. */
namespace PlayerFixtures
{
constexpr double kRate = 44100.0;
constexpr int kBlock = 256;

/** Adds a compressed wave of `frames` frames to `pool`; `value (frame, channel)` gives its samples. */
inline uint32_t addWave (CWaveDataPool& pool, int channels, int frames, const std::function<float (int, int)>& value)
{
    auto* wave = new CWaveData();
    const size_t count = (size_t) frames * (size_t) channels;
    wave->floatData = new float[count + 1];
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            wave->floatData[(size_t) f * (size_t) channels + (size_t) c] = value (f, c);
    wave->samplesCount = (uint32_t) count;
    wave->framesCount = (uint32_t) frames;
    wave->channelsCount = channels;
    wave->stereo = channels == 2;
    wave->sampleRate = (uint32_t) kRate;
    wave->compressFloatData();
    return (uint32_t) pool.AddWaveData (wave);
}

/** A mono wave holding one value throughout: its level tells which cell played. */
inline uint32_t addConstant (CWaveDataPool& pool, float level, int frames)
{
    return addWave (pool, 1, frames, [level] (int, int) { return level; });
}

/** Adds a layer with these values and cells (pool indices; kEmptyWaveIdx for an empty cell). */
inline void addLayer (CInstrumentArticulation& articulation, int velocity, float minVolume, float maxVolume,
                      float minRelease, float maxRelease, const std::vector<uint32_t>& cells)
{
    const unsigned long j = (unsigned long) articulation.layers.size();
    articulation.SetLayerVelocity (j, velocity);
    articulation.SetLayerMinVolume (j, minVolume);
    articulation.SetLayerMaxVolume (j, maxVolume);
    articulation.SetMinReleaseTimeForLayer (j, minRelease);
    articulation.SetMaxReleaseTimeForLayer (j, maxRelease);
    for (size_t k = 0; k < cells.size(); ++k)
        articulation.layers[j].AddWaveIdx (cells[k], (unsigned long) k, 0);
}

/** The whole wave through its own reading cursor, as stereo frames (mono on both sides). */
inline std::vector<std::vector<float>> decodeFrames (const CWaveData& wave)
{
    std::vector<float> values (wave.ReplySamplesCount());
    wave.decodeToBuffer (values.data());
    const int channels = wave.IsStereo() ? 2 : 1;
    const size_t frames = values.size() / (size_t) channels;
    std::vector<std::vector<float>> out (2, std::vector<float> (frames));
    for (size_t f = 0; f < frames; ++f)
    {
        out[0][f] = values[f * (size_t) channels];
        out[1][f] = values[f * (size_t) channels + (size_t) channels - 1];
    }
    return out;
}

/** Renders `frames` frames offline in device-sized blocks; `notesAt (blockStart, midi)` adds
    the MIDI of each block (offsets within the block). */
inline juce::AudioBuffer<float> render (InstrumentPlayer& player, int frames,
                                        const std::function<void (int, juce::MidiBuffer&)>& notesAt)
{
    juce::AudioBuffer<float> out (2, frames);
    out.clear();
    juce::MidiBuffer midi;
    for (int start = 0; start < frames; start += kBlock)
    {
        const int n = std::min (kBlock, frames - start);
        midi.clear();
        if (notesAt)
            notesAt (start, midi);
        player.renderNextBlock (out, start, n, midi);
    }
    return out;
}
} // namespace PlayerFixtures
