#include "RateConverter.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <tuple>
#include <zita-resampler/resampler.h>
#include <zita-resampler/vresampler.h>

namespace
{
/** Output frames a stage hands on at a time. */
constexpr unsigned kPieceFrames = 4096;

/** The largest step one stage takes, either way: zita's fixed-ratio converter goes down by 16
    at most, and an exact factor of 16 it always accepts (reduced ratio 16/1 or 1/16). */
constexpr uint64_t kLargestStep = 16;

/** Rounds of zeros pushed after the input to bring a stage's tail out. One round of a filter
    length always yields more than the half-length still held; the rest is a safety margin. */
constexpr int kTailRounds = 64;

std::atomic<uint64_t> setupCount { 0 };

/** Converters alive per rate pair and channel count. zita keeps one filter table per ratio
    for all converters alive at once, so a converter made while another of its pair lives
    builds nothing: only the first one counts as a setup. */
std::mutex liveMutex;
std::map<std::tuple<uint32_t, uint32_t, unsigned>, unsigned> liveConverters;

void noteBorn (uint32_t from, uint32_t to, unsigned channels)
{
    const std::lock_guard<std::mutex> lock (liveMutex);
    if (liveConverters[{ from, to, channels }]++ == 0)
        ++setupCount;
}

void noteGone (uint32_t from, uint32_t to, unsigned channels)
{
    const std::lock_guard<std::mutex> lock (liveMutex);
    const auto found = liveConverters.find ({ from, to, channels });
    if (found != liveConverters.end() && --found->second == 0)
        liveConverters.erase (found);
}
} // namespace

CRateConverter::CRateConverter (uint32_t from, uint32_t to, unsigned channelCount)
    : fromRate (from), toRate (to), channels (channelCount)
{
    if (from == 0 || to == 0 || channelCount < 1 || channelCount > 2)
        return;
    noteBorn (from, to, channelCount);
    registered = true;

    // Steps beyond 16 are made of exact factors of 16 around one remaining step: up, the
    // factors come first; down, they come last, so each filter cuts at the right band.
    std::vector<uint32_t> rates { from };
    uint64_t rate = from;
    while ((uint64_t) to > rate * kLargestStep)
    {
        rate *= kLargestStep;
        rates.push_back ((uint32_t) rate);
    }
    std::vector<uint32_t> down;
    for (uint64_t m = to; rate > m * kLargestStep;)
    {
        m *= kLargestStep;
        down.push_back ((uint32_t) m);
    }
    rates.insert (rates.end(), down.rbegin(), down.rend());
    rates.push_back (to);

    for (size_t i = 0; i + 1 < rates.size(); ++i)
        if (! addStage (rates[i], rates[i + 1]))
            return;
    valid = true;
}

CRateConverter::~CRateConverter()
{
    if (registered)
        noteGone (fromRate, toRate, channels);
}

uint64_t CRateConverter::ReplySetupCount()
{
    return setupCount.load();
}

uint64_t CRateConverter::outputFrames (uint64_t inFrames, uint32_t from, uint32_t to)
{
    if (from == 0)
        return 0;
    // inFrames stays below 2^32 and to below 2^32: the product fits 64 bits.
    return inFrames * to / from;
}

bool CRateConverter::addStage (uint32_t inRate, uint32_t outRate)
{
    Stage stage;
    stage.inRate = inRate;
    stage.outRate = outRate;
    if (inRate != outRate)
    {
        stage.fixedRatio = std::make_unique<Resampler>();
        if (stage.fixedRatio->setup (inRate, outRate, channels, kHalfLength) != 0)
        {
            stage.fixedRatio.reset();
            stage.anyRatio = std::make_unique<VResampler>();
            if (stage.anyRatio->setup ((double) outRate / (double) inRate, channels, kHalfLength) != 0)
                return false;
        }
    }
    stage.out.resize ((size_t) kPieceFrames * channels);
    stages.push_back (std::move (stage));
    return true;
}

unsigned CRateConverter::inputSize (const Stage& stage) const
{
    if (stage.fixedRatio)
        return (unsigned) stage.fixedRatio->inpsize();
    if (stage.anyRatio)
        return (unsigned) stage.anyRatio->inpsize();
    return 0;
}

void CRateConverter::process (Stage& stage, const float* frames, unsigned inCount, unsigned outCount,
                              unsigned& inLeft, unsigned& outLeft)
{
    // zita reads a null input as zeros and drops output sent to a null pointer.
    float* in = const_cast<float*> (frames);
    float* out = outCount > 0 ? stage.out.data() : nullptr;
    // Both of zita's converters take their work through the same fields.
    const auto run = [&] (auto& r) {
        r.inp_count = inCount;
        r.inp_data = in;
        r.out_count = outCount > 0 ? outCount : 1;
        r.out_data = out;
        r.process();
        inLeft = r.inp_count;
        outLeft = outCount > 0 ? r.out_count : 0;
    };
    if (stage.fixedRatio)
        run (*stage.fixedRatio);
    else
        run (*stage.anyRatio);
}

void CRateConverter::resetStage (Stage& stage)
{
    stage.produced = 0;
    if (stage.fixedRatio)
        stage.fixedRatio->reset();
    else if (stage.anyRatio)
        stage.anyRatio->reset();
    else
        return;
    // Half the filter length minus one zero frames in front put output frame 0 on input
    // frame 0. The filter needs a whole length before its first output, so none comes yet.
    const unsigned lead = inputSize (stage) / 2 - 1;
    unsigned inLeft = 0, outLeft = 0;
    process (stage, nullptr, lead, 0, inLeft, outLeft);
}

void CRateConverter::start (uint64_t inFrames)
{
    uint64_t frames = inFrames;
    for (size_t i = 0; i < stages.size(); ++i)
    {
        auto& stage = stages[i];
        resetStage (stage);
        // Inner stages round up, so no input is lost on the way; the last one delivers the
        // exact length of the whole conversion.
        if (i + 1 == stages.size())
            stage.target = outputFrames (inFrames, fromRate, toRate);
        else
            stage.target = (frames * stage.outRate + stage.inRate - 1) / stage.inRate;
        frames = stage.target;
    }
}

void CRateConverter::push (const float* frames, size_t count, const Sink& sink)
{
    if (valid && count > 0)
        feed (0, frames, count, sink);
}

void CRateConverter::feed (size_t index, const float* frames, size_t count, const Sink& sink)
{
    if (index == stages.size())
    {
        sink (frames, count);
        return;
    }
    auto& stage = stages[index];
    if (! stage.fixedRatio && ! stage.anyRatio)
    {
        // Same rate in and out: pass through, but never beyond the length asked for.
        const size_t take = (size_t) std::min<uint64_t> (count, stage.target - stage.produced);
        stage.produced += take;
        if (take > 0)
            feed (index + 1, frames, take, sink);
        return;
    }

    while (count > 0 && stage.produced < stage.target)
    {
        const unsigned inCount = (unsigned) std::min<size_t> (count, 1u << 20);
        const unsigned room = (unsigned) std::min<uint64_t> (kPieceFrames, stage.target - stage.produced);
        unsigned inLeft = 0, outLeft = 0;
        process (stage, frames, inCount, room, inLeft, outLeft);
        const unsigned consumed = inCount - inLeft;
        const unsigned made = room - outLeft;
        if (frames != nullptr)
            frames += (size_t) consumed * channels;
        count -= consumed;
        stage.produced += made;
        if (made > 0)
            feed (index + 1, stage.out.data(), made, sink);
        if (consumed == 0 && made == 0)
            break; // cannot happen with zita's converters; guards against a stall all the same
    }
}

void CRateConverter::finish (const Sink& sink)
{
    if (! valid)
        return;
    // Each stage in turn gets zeros after its input until it has delivered its length; what it
    // delivers flows on through the later stages.
    for (size_t i = 0; i < stages.size(); ++i)
    {
        auto& stage = stages[i];
        const unsigned length = inputSize (stage); // 0 for a stage that passes frames through
        for (int round = 0; length > 0 && stage.produced < stage.target && round < kTailRounds; ++round)
            feed (i, nullptr, length, sink);
        if (stage.produced < stage.target)
        {
            // A pass-through stage whose input ended early, or a filter that stalls: the
            // length is kept with silence.
            const std::vector<float> silence ((size_t) kPieceFrames * channels, 0.0f);
            while (stage.produced < stage.target)
            {
                const size_t n = (size_t) std::min<uint64_t> (kPieceFrames, stage.target - stage.produced);
                stage.produced += n;
                feed (i + 1, silence.data(), n, sink);
            }
        }
    }
}
