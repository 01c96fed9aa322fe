#pragma once

#include "WaveData.h"

#include <cstdint>
#include <string>

class CRateConverter;

/**
    Converts a CWaveData from one sample rate to another, reading the old stream (or the float
    form) and writing the new one piece by piece through a CRateConverter, so no whole float
    copy of the wave exists on the way. The work behind CWaveData's ResampleData,
    resampleFloatData, ConvertedCopy and ConversionProblem.
*/
class CWaveConverter
{
public:
    /** Why a conversion from `fromRate` to `toRate` of `frames` frames cannot be done, or an
        empty string when it can. */
    static std::string ConversionProblem (uint32_t fromRate, uint32_t toRate, uint64_t frames, unsigned channels);
    /** Converts `wave` in place, into a stream (`toStream`) or the float form; the wave is
        unchanged unless the conversion succeeds. */
    static bool convert (CWaveData& wave, uint32_t fromRate, uint32_t toRate, CRateConverter* converter, bool toStream,
                         std::string* reason);
    /** Makes `result` `wave` converted to `toRate`, in compressed form; `wave` is only read. */
    static bool ConvertedCopy (const CWaveData& wave, CWaveData& result, uint32_t toRate, CRateConverter* converter,
                               CWaveData::ConversionWorkspace& workspace, std::string* reason);

private:
    static bool convertInto (const CWaveData& source, CWaveData& result, uint32_t fromRate, uint32_t toRate,
                             CRateConverter* converter, bool toStream, CWaveData::ConversionWorkspace& workspace,
                             std::string* reason);
};
