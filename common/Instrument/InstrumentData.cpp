#include "InstrumentData.h"

CInstrument::CInstrument (unsigned int rate)
    : sampleRate (rate)
{
    wavePool.sampleRate = rate;
}

void CInstrument::loadWave (unsigned long waveIdx, unsigned long articulation, unsigned long layer,
                            unsigned long slot, unsigned long)
{
    if (articulation >= articulations.size())
        articulations.resize (articulation + 1);
    articulations[articulation].AddWaveIdx (waveIdx, layer, slot, 0);
}

void CInstrument::SetSampleRate (unsigned int rate)
{
    sampleRate = rate;
    if (rate == wavePool.sampleRate)
        return;
    for (uint32_t i = 0; i < wavePool.wavesCount; ++i)
        wavePool.ReplyWaveData (i)->ResampleData (wavePool.sampleRate, rate);
    wavePool.sampleRate = rate;
}

void CInstrument::MoveContentTo (CInstrument& other)
{
    other.articulations = std::move (articulations);
    articulations.clear();
    other.wavePool.ResetData();
    other.wavePool.items = std::move (wavePool.items);
    other.wavePool.wavesCount = (uint32_t) other.wavePool.items.size();
    other.wavePool.sampleRate = wavePool.sampleRate;
    wavePool.items.clear();
    wavePool.wavesCount = 0;
    other.isLoaded = isLoaded;
    isLoaded = false;
}

// Stand-ins until the file format lands.
bool CInstrument::loadWaveToPool (const char*, unsigned long&) { return false; }
bool CInstrument::LoadCompressedInstrument (const char*) { return false; }
bool CInstrument::LoadCompressedInstrumentFromMemory (const void*, size_t) { return false; }
bool CInstrument::ConvertInstrument (const char*) { return false; }
