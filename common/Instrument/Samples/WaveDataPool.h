#pragma once

#include "RateConverter.h"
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

    /** Converts `wave` from `fromRate` to `toRate` with a converter kept for the pair, so that
        converting many waves builds zita's tables once. False (the wave unchanged) when the
        conversion is refused; `reason` then says why. */
    bool ConvertWave (CWaveData& wave, uint32_t fromRate, uint32_t toRate, std::string* reason = nullptr);
    /** Lets the kept converters go (ResetData does too). */
    void ReleaseConverters();

    std::vector<CWaveData*> items;
    uint32_t wavesCount = 0;
    uint32_t sampleRate = 0;

private:
    /** Converters kept between conversions: a table can take megabytes, so only the most
        recently used few (two pairs, mono and stereo) stay. */
    static constexpr size_t kKeptConverters = 4;
    std::vector<std::unique_ptr<CRateConverter>> converters;
};
