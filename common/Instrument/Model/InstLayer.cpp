#include "InstLayer.h"

void CInstrumentLayer::AddWaveIdx (unsigned long waveIdx, unsigned long slot, unsigned long)
{
    if (slot >= multyWaves.size())
        multyWaves.resize (slot + 1);
    multyWaves[slot].AddWaveIdx (waveIdx, 0);
}

CLayerMultyWave* CInstrumentLayer::ReplyMultyWaveByNumber (unsigned long number)
{
    // Shared by every layer; callers only read it, so it stays empty.
    static CLayerMultyWave sLayerMultyWaveDummy;
    if (number < multyWaves.size())
        return &multyWaves[number];
    sLayerMultyWaveDummy.waveIdx = kEmptyWaveIdx;
    return &sLayerMultyWaveDummy;
}
