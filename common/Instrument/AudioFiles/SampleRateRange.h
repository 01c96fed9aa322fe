#pragma once

#include <cstdint>
#include <string>

/**
    The sample rates that count as audio, in Hz: audio files and instrument files at other
    rates are refused, and no conversion goes outside them. 1000 Hz is below any telephone or
    speech rate still in use; 768000 Hz is the fastest rate audio interfaces and files are made
    at. The range also bounds what a conversion can make of a wave: at most 768 times its frames.
*/
struct SampleRateRange
{
    static constexpr uint32_t kMinSampleRate = 1000;
    static constexpr uint32_t kMaxSampleRate = 768000;

    static bool IsSane (uint64_t rate) { return rate >= kMinSampleRate && rate <= kMaxSampleRate; }

    /** The range as messages name it: "1000 to 768000 Hz". */
    static std::string Text()
    {
        return std::to_string (kMinSampleRate) + " to " + std::to_string (kMaxSampleRate) + " Hz";
    }
};
