#pragma once

#include "WaveData.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CRateConverter;

/**
    Converts a CWaveData from one sample rate to another, reading the old stream (or the float
    form) and writing the new one piece by piece through a CRateConverter, so no whole float
    copy of the wave exists on the way.
*/
class CWaveConverter
{
public:
    /** What one thread's conversions reuse from wave to wave, and how they report and stop.
        Memory touched once is cheap to write again, while fresh memory costs a page fault per
        4 KB; a thread that converts many waves keeps its buffers here. */
    struct ConversionWorkspace
    {
        std::vector<float> piece;   // decoded input
        std::vector<float> pending; // converted values waiting for whole blocks
        std::vector<unsigned char> stream; // the whole stream of a sample whose rest is in its file
        /** Checked between pieces of a wave; when true the conversion stops with
            kConversionCancelled. */
        const std::atomic<bool>* cancel = nullptr;
        /** Input frames converted so far, added to piece by piece. */
        std::atomic<uint64_t>* framesDone = nullptr;
    };
    static constexpr const char* kConversionCancelled = "the conversion was cancelled";

    /** Why a conversion from `fromRate` to `toRate` of `frames` frames cannot be done, or an
        empty string when it can. */
    static std::string ConversionProblem (uint32_t fromRate, uint32_t toRate, uint64_t frames, unsigned channels);

    /** Converts `wave` from `fromRate` to `toRate` into a new stream. `converter`, when given,
        must be set up for these rates and the wave's channel count; it is reused, so a caller
        converting many waves builds zita's tables once. True when the wave is at `toRate`
        afterwards. A refused conversion (a rate outside the sane range, a result of no frames,
        a stream too long for the format) changes nothing and says why in `reason`. */
    static bool ResampleData (CWaveData& wave, unsigned int fromRate, unsigned int toRate,
                              CRateConverter* converter = nullptr, std::string* reason = nullptr);
    /** The same conversion, leaving the wave in the float form. */
    static bool resampleFloatData (CWaveData& wave, unsigned int fromRate, unsigned int toRate,
                                   CRateConverter* converter = nullptr, std::string* reason = nullptr);

    /** Makes `result` (a fresh wave) `wave` converted from its own rate to `toRate`, in
        compressed form, with its path and name; `wave` is only read, so several threads may
        convert different waves at once. The stream is the one ResampleData would make, bit
        for bit. False, with `reason`, on a refusal or a cancel. */
    static bool ConvertedCopy (const CWaveData& wave, CWaveData& result, uint32_t toRate, CRateConverter* converter,
                               ConversionWorkspace& workspace, std::string* reason = nullptr);

private:
    /** Converts `wave` in place, into a stream (`toStream`) or the float form; the wave is
        unchanged unless the conversion succeeds. */
    static bool convert (CWaveData& wave, uint32_t fromRate, uint32_t toRate, CRateConverter* converter, bool toStream,
                         std::string* reason);
    static bool convertInto (const CWaveData& source, CWaveData& result, uint32_t fromRate, uint32_t toRate,
                             CRateConverter* converter, bool toStream, ConversionWorkspace& workspace,
                             std::string* reason);
};
