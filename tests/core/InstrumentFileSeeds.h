#pragma once

// Small instruments built record by record and written by the real writer: the round-trip
// test loads each back, and the seed tool (tests/tools/make_loader_seeds.cpp) writes them as
// the starting inputs of the loader's fuzzer.
#include "InstrumentFileTestRecords.h"

#include <functional>

namespace KciSeeds
{
using namespace KciTest;

inline void oneSample (CInstrument& instrument, uint32_t rate)
{
    instrument.wavePool.AddWaveData (makeWave (makeStream (33, 24), 1, rate, "kick_1"));
    instrument.articulations.resize (1);
    instrument.articulations[0].name = "Kick";
    instrument.articulations[0].SetLayerVelocity (0, 100);
    instrument.articulations[0].SetMinReleaseTimeForLayer (0, 0.3f);
    instrument.articulations[0].AddWaveIdx (0, 0, 0, 0);
}

inline void grid (CInstrument& instrument, uint32_t rate)
{
    // Mono and stereo samples with streams of one and of several blocks, widths from 1 to 25,
    // an unused sample, empty slots before, between and after filled ones, and an empty layer.
    instrument.wavePool.AddWaveData (makeWave (makeStream (202, 25, 1), 1, rate, "a"));
    instrument.wavePool.AddWaveData (makeWave (makeStream (40, 1, 2), 2, rate, "stereo b"));
    instrument.wavePool.AddWaveData (makeWave (makeStream (12, 7, 3), 1, rate, "unused"));
    instrument.wavePool.AddWaveData (makeWave (makeStream (0, 1, 4), 1, rate, ""));
    instrument.articulations.resize (2);
    auto& first = instrument.articulations[0];
    first.name = "Sustain";
    first.SetMinReleaseTime (0.05f);
    first.SetMaxReleaseTime (1.5f);
    for (unsigned long layer = 0; layer < 3; ++layer)
    {
        first.SetLayerVelocity (layer, (int) (layer * 40));
        first.SetLayerMinVolume (layer, 0.1f * (float) layer);
        first.SetLayerMaxVolume (layer, 0.2f * (float) layer);
    }
    first.AddWaveIdx (0, 0, 1, 0);
    first.AddWaveIdx (1, 0, 3, 0);
    first.layers[0].multyWaves.resize (5);
    first.AddWaveIdx (3, 1, 0, 0);
    instrument.articulations[1].layers.resize (1);
    instrument.articulations[1].AddWaveIdx (1, 0, 0, 0);
}

inline void manyArticulations (CInstrument& instrument, uint32_t rate)
{
    // Several articulations of several layers, for the fuzzer to splice records between.
    instrument.wavePool.AddWaveData (makeWave (makeStream (30, 9, 5), 1, rate, "x"));
    instrument.wavePool.AddWaveData (makeWave (makeStream (25, 3, 6), 2, rate, "y"));
    instrument.articulations.resize (6);
    for (unsigned long a = 0; a < 6; ++a)
    {
        auto& articulation = instrument.articulations[a];
        articulation.name = "art " + std::to_string (a);
        for (unsigned long layer = 0; layer < 3; ++layer)
        {
            articulation.SetLayerVelocity (layer, (int) (layer * 30 + a));
            articulation.layers[layer].multyWaves.resize (4);
            articulation.AddWaveIdx ((a + layer) % 2, layer, (a + layer) % 4, 0);
        }
    }
}

struct Seed
{
    const char* name;
    uint32_t rate;
    std::function<void (CInstrument&)> fill;
};

inline std::vector<Seed> allSeeds()
{
    return {
        { "empty", 44100, [] (CInstrument&) {} },
        { "one-sample", 44100, [] (CInstrument& i) { oneSample (i, 44100); } },
        { "grid", 44100, [] (CInstrument& i) { grid (i, 44100); } },
        // Stored at 48000, so a loader at 44100 converts every sample.
        { "grid-48000", 48000, [] (CInstrument& i) { grid (i, 48000); } },
        { "one-sample-48000", 48000, [] (CInstrument& i) { oneSample (i, 48000); } },
        { "many-articulations-22050", 22050, [] (CInstrument& i) { manyArticulations (i, 22050); } },
    };
}
} // namespace KciSeeds
