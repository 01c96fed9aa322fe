#pragma once

#include "RateConverter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CWaveData;

/**
    Converts waves one at a time with a converter kept for each pair of rates, so that
    converting many waves (a whole file at a new rate, one drop after another) builds zita's
    tables once per pair. A table can take megabytes, so only the most recently used few stay.
*/
class CConverterCache
{
public:
    /** Converts `wave` from `fromRate` to `toRate` into a new stream. False (the wave unchanged)
        when the conversion is refused; `reason` then says why. */
    bool ConvertWave (CWaveData& wave, uint32_t fromRate, uint32_t toRate, std::string* reason = nullptr);
    /** Lets the kept converters go. */
    void ReleaseConverters() { converters.clear(); }

private:
    /** Two pairs, mono and stereo. */
    static constexpr size_t kKeptConverters = 4;
    /** Most recently used first. */
    std::vector<std::unique_ptr<CRateConverter>> converters;
};
