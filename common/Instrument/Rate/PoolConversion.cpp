/*
 * Converts every sample of a wave pool to a new rate in two steps: prepare makes converted copies
 * on several threads while only reading the pool, and commit swaps them in only if the pool still
 * holds the same sample pointers. A refused, failed or cancelled prepare keeps no copies, so
 * commit applies either a whole conversion or nothing.
 */
#include "PoolConversion.h"

#include "RateConverter.h"
#include "WaveConverter.h"
#include "WaveDataPool.h"

#include <algorithm>
#include <juce_core/juce_core.h>
#include <thread>

namespace
{
/** Converters one thread keeps: a pool rarely holds more than two source rates, each in mono
    and stereo. */
constexpr size_t kConvertersPerThread = 4;

/** One thread's converters, most recently used first. */
CRateConverter* converterFor (std::vector<std::unique_ptr<CRateConverter>>& kept, uint32_t from, uint32_t to,
                              unsigned channels)
{
    // A hit is rotated to the front, so the vector stays ordered by last use and pop_back drops
    // the least recently used converter.
    const auto found = std::find_if (kept.begin(), kept.end(), [&] (const auto& c)
                                     { return c->fromRate == from && c->toRate == to && c->channels == channels; });
    if (found != kept.end())
    {
        std::rotate (kept.begin(), found, found + 1);
        return kept.front().get();
    }
    kept.insert (kept.begin(), std::make_unique<CRateConverter> (from, to, channels));
    if (kept.size() > kConvertersPerThread)
        kept.pop_back();
    return kept.front().get();
}

uint64_t inputFrames (const CWaveData& wave)
{
    return wave.ReplySamplesCount() / (wave.IsStereo() ? 2u : 1u);
}
} // namespace

double CPoolConversion::Progress::fraction() const
{
    // A zero total (nothing to convert, or nothing counted yet) reads as finished; min clamps the
    // fraction at 1.
    const uint64_t total = framesTotal.load();
    if (total == 0)
        return 1.0;
    return std::min (1.0, (double) framesDone.load() / (double) total);
}

CPoolConversion CPoolConversion::prepare (const CWaveDataPool& pool, uint32_t toRate, unsigned threads,
                                          Progress& progress, const std::atomic<bool>& cancel)
{
    CPoolConversion conversion;
    conversion.rate = toRate;
    // Reset before any early return so a refused conversion shows no stale progress.
    progress.framesDone = 0;
    progress.framesTotal = 0;
    if (! CWaveData::IsSaneSampleRate (toRate))
    {
        conversion.error = "the sample rate of " + std::to_string (toRate) + " Hz is outside "
                           + std::to_string (CWaveData::kMinSampleRate) + " Hz to "
                           + std::to_string (CWaveData::kMaxSampleRate) + " Hz";
        return conversion;
    }

    // Only the first wavesCount items are pool samples; the min also keeps a wavesCount larger
    // than items in range.
    const size_t count = std::min<size_t> (pool.wavesCount, pool.items.size());
    conversion.sources.assign (pool.items.begin(), pool.items.begin() + (std::ptrdiff_t) count);
    conversion.converted.resize (count);
    std::vector<std::string> reasons (count);

    // What can be refused from the wave's numbers alone is refused before any work starts.
    // Each wave converts from its own rate: after a refused conversion it may not be at the pool's.
    std::vector<size_t> work;
    uint64_t total = 0;
    size_t refused = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const CWaveData* wave = conversion.sources[i];
        // Null slots and waves already at the target rate stay out of `work` and keep a null
        // converted entry, which commit skips.
        if (wave == nullptr || wave->sampleRate == toRate)
            continue;
        const unsigned channels = wave->IsStereo() ? 2u : 1u;
        reasons[i] = CWaveConverter::ConversionProblem (wave->sampleRate, toRate, inputFrames (*wave), channels);
        if (reasons[i].empty() && ! wave->IsReadable())
            reasons[i] = "the instrument file the sample was opened from was changed by another program since";
        if (! reasons[i].empty())
            ++refused;
        // Refused waves still enter `work` and `total`, but any refusal returns below before a
        // worker runs.
        work.push_back (i);
        total += inputFrames (*wave);
    }

    const auto explain = [&] (size_t refusedCount)
    {
        for (size_t i = 0; i < count; ++i)
            if (! reasons[i].empty())
            {
                // The first refused wave in pool order supplies the message; three refusals, for
                // example, append " (and 2 more samples)".
                conversion.error = reasons[i];
                break;
            }
        if (refusedCount > 1)
            conversion.error += " (and " + std::to_string (refusedCount - 1) + " more samples)";
    };
    if (refused > 0)
    {
        explain (refused);
        return conversion;
    }

    progress.framesTotal = total;
    // Longest first: the last waves handed out are short, so no thread is left with a long one.
    std::stable_sort (work.begin(), work.end(), [&] (size_t a, size_t b)
                      { return inputFrames (*conversion.sources[a]) > inputFrames (*conversion.sources[b]); });

    if (threads == 0)
        threads = std::max (1u, std::thread::hardware_concurrency());
    // Never more threads than waves, but at least one even when `work` is empty: 8 threads for 3
    // waves become 3.
    threads = (unsigned) std::min<size_t> (threads, std::max<size_t> (work.size(), 1));
    conversion.threadsUsed = threads;

    std::atomic<size_t> next { 0 };
    std::atomic<size_t> failures { 0 };
    const auto worker = [&]
    {
        CWaveConverter::ConversionWorkspace workspace;
        workspace.cancel = &cancel;
        workspace.framesDone = &progress.framesDone;
        std::vector<std::unique_ptr<CRateConverter>> converters;
        // Each thread claims the next index atomically, so each wave is converted by one thread
        // only; cancel is checked before every claim.
        for (size_t k = next++; k < work.size() && ! cancel.load(); k = next++)
        {
            const size_t i = work[k];
            const CWaveData& source = *conversion.sources[i];
            const unsigned channels = source.IsStereo() ? 2u : 1u;
            // Nothing to filter in a wave without a frame: no table is built for it.
            CRateConverter* converter = source.ReplySamplesCount() < channels
                                            ? nullptr
                                            : converterFor (converters, source.sampleRate, toRate, channels);
            // Each wave gets its own new CWaveData; a failed copy is dropped, and `failures`
            // counts only failures that cancelling did not cause.
            auto result = std::make_unique<CWaveData>();
            if (CWaveConverter::ConvertedCopy (source, *result, toRate, converter, workspace, &reasons[i]))
                conversion.converted[i] = std::move (result);
            else if (! cancel.load())
                ++failures;
        }
    };

    // The calling thread is one of the workers; the others come from a pool of their own, which
    // lives only as long as this conversion.
    if (threads > 1)
    {
        juce::ThreadPool helpers ((int) threads - 1);
        // The last helper to finish signals allDone; the caller waits on it because the jobs use
        // this function's locals by reference.
        std::atomic<unsigned> running { threads - 1 };
        juce::WaitableEvent allDone;
        for (unsigned t = 1; t < threads; ++t)
            helpers.addJob ([&]
                            {
                                worker();
                                if (--running == 0)
                                    allDone.signal();
                            });
        worker();
        allDone.wait();
    }
    else
    {
        worker();
    }

    // Cancelling outranks failures: every copy is dropped and no error text is set.
    if (cancel.load())
    {
        conversion.cancelled = true;
        conversion.converted.clear();
        return conversion;
    }
    // Any failure discards every copy, so commit never applies part of a conversion.
    if (failures.load() > 0)
    {
        conversion.converted.clear();
        explain (failures.load());
        return conversion;
    }
    conversion.prepared = true;
    return conversion;
}

bool CPoolConversion::commit (CWaveDataPool& pool)
{
    if (! prepared)
        return false;
    const size_t count = std::min<size_t> (pool.wavesCount, pool.items.size());
    // The pool must hold the same pointers in the same order as at prepare; otherwise the error is
    // set and nothing is swapped.
    if (count != sources.size() || ! std::equal (sources.begin(), sources.end(), pool.items.begin()))
    {
        error = "the samples changed while they were being converted";
        return false;
    }
    for (size_t i = 0; i < count; ++i)
    {
        if (converted[i] == nullptr)
            continue;
        // The pool owns its items: the old wave is deleted and the converted wave's ownership
        // moves into its slot.
        delete pool.items[i];
        pool.items[i] = converted[i].release();
    }
    pool.sampleRate = rate;
    // Cleared so a second commit returns false instead of swapping again.
    prepared = false;
    converted.clear();
    sources.clear();
    return true;
}
