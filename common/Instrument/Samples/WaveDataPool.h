#pragma once

#include "WaveData.h"

#include <memory>
#include <string>
#include <vector>

/**
    The instrument's samples, by index. The pool owns every wave, holds them all at
    `sampleRate`, finds a wave again by the path it was read from, and answers an index
    out of range with one shared empty wave, so callers never get null.
*/
class CWaveDataPool
{
public:
    CWaveDataPool() = default;
    ~CWaveDataPool();

    CWaveDataPool (const CWaveDataPool&) = delete;
    CWaveDataPool& operator= (const CWaveDataPool&) = delete;

    unsigned long AddWaveData (CWaveData* wave);
    CWaveData* ReplyWaveData (unsigned long index) const;
    bool CheckWavePathAlreadyLoaded (const char* path, unsigned long& index) const;
    void ResetData();
    void SetDisplayName (unsigned long index, const char* name);
    std::string GetDisplayName (unsigned long index) const;

    std::vector<CWaveData*> items;
    uint32_t wavesCount = 0;
    uint32_t sampleRate = 0;
};
