#pragma once

#include <cstdint>
#include <vector>

/** Pool index meaning "no sample": an empty slot or an empty cell. */
static constexpr uint32_t kEmptyWaveIdx = 0xffffffffu;

/** One slot of a velocity layer: the pool index of one alternative sample. */
class CLayerMultyWave
{
public:
    void AddWaveIdx (unsigned long index, unsigned long) { waveIdx = (uint32_t) index; }
    unsigned long ReplyWaveDataIdxByNumber (unsigned long) const { return waveIdx; }

    uint32_t waveIdx = kEmptyWaveIdx;
};

/** A velocity layer: its lowest velocity, volumes, release times and a row of slots. */
class CInstrumentLayer
{
public:
    void SetMinVelocity (int velocity) { minVelocity = velocity; }
    void AddWaveIdx (unsigned long waveIdx, unsigned long slot, unsigned long);
    unsigned long ReplyMultyWavesCount() const { return (unsigned long) multyWaves.size(); }
    /** The slot, or one shared empty slot when `number` is out of range. */
    CLayerMultyWave* ReplyMultyWaveByNumber (unsigned long number);

    std::vector<CLayerMultyWave> multyWaves;
    int32_t minVelocity = 0;
    float minVolume = 0.0f;
    float maxVolume = 0.0f;
    float maxReleaseTime = 0.0f;
    float minReleaseTime = 0.0f;
};
