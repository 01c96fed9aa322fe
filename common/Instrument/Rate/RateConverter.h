#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Resampler;
class VResampler;

/**
    Converts interleaved float frames from one sample rate to another, for any pair of rates,
    streaming: input goes in in pieces, output comes out in pieces, so a conversion never holds
    a whole wave twice.

    zita-resampler's fixed-ratio `Resampler` is used wherever it accepts the pair; it refuses
    ratios whose reduced form has a part above 1000 (22254 -> 44100) and steps down by more than
    16. Such a pair goes through the library's arbitrary-ratio `VResampler` instead, which takes
    ratios from 1/16 to 64. Steps beyond 16 either way are split into stages of exact factors of
    16 and one remaining step, so every pair of sane rates converts.

    Setting up a converter builds zita's filter tables (up to some megabytes and tens of
    milliseconds for a ratio like 705555 -> 44100); zita shares a table between converters
    alive at the same time, so one object per rate pair is kept for a whole load and reused
    for every wave through start().
*/
class CRateConverter
{
public:
    /** Filter half-length: long enough for a flat passband up to about 96% of the lower
        Nyquist frequency. */
    static constexpr unsigned kHalfLength = 64;

    /** Receives converted frames: a pointer to `frames` interleaved frames. */
    using Sink = std::function<void (const float* frames, size_t count)>;

    CRateConverter (uint32_t fromRate, uint32_t toRate, unsigned channels);
    ~CRateConverter();

    CRateConverter (const CRateConverter&) = delete;
    CRateConverter& operator= (const CRateConverter&) = delete;

    /** False when the pair cannot be converted (a rate of 0, no channels, more than two). */
    bool isValid() const { return valid; }

    /** The frames a conversion of `inFrames` frames gives: trunc(inFrames * to / from), exactly. */
    static uint64_t outputFrames (uint64_t inFrames, uint32_t fromRate, uint32_t toRate);

    /** Begins a wave of `inFrames` input frames; clears what an earlier wave left in the filters. */
    void start (uint64_t inFrames);
    /** Feeds `count` interleaved input frames; converted frames go to `sink` as they come. */
    void push (const float* frames, size_t count, const Sink& sink);
    /** After the last input: pushes the filters' tail out until exactly outputFrames() have
        gone to `sink`. */
    void finish (const Sink& sink);

    uint32_t fromRate = 0;
    uint32_t toRate = 0;
    unsigned channels = 0;

    /** Filter setups since the program started: lets tests see that one load builds its
        tables once per rate pair, not once per wave. A converter made while another one of
        the same pair and channel count is alive shares zita's tables and is not counted, so
        workers converting in parallel count as one. */
    static uint64_t ReplySetupCount();

private:
    struct Stage
    {
        uint32_t inRate = 0, outRate = 0;
        std::unique_ptr<Resampler> fixedRatio;
        std::unique_ptr<VResampler> anyRatio;
        uint64_t target = 0;   // frames this stage delivers for the current wave
        uint64_t produced = 0; // frames it has delivered so far
        std::vector<float> out;
    };

    bool addStage (uint32_t inRate, uint32_t outRate);
    void feed (size_t stage, const float* frames, size_t count, const Sink& sink);
    void process (Stage& stage, const float* frames, unsigned inCount, unsigned outCount, unsigned& inLeft,
                  unsigned& outLeft);
    unsigned inputSize (const Stage& stage) const;
    void resetStage (Stage& stage);

    std::vector<Stage> stages;
    bool valid = false;
    bool registered = false;
};
