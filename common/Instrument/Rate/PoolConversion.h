#pragma once

#include "WaveData.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CWaveDataPool;

/**
    Converts every wave of a pool to a new sample rate on several threads, in two phases:

        CPoolConversion::Progress progress;      // the GUI polls progress.fraction()
        std::atomic<bool> cancel { false };      // the GUI sets it to stop
        auto conversion = CPoolConversion::prepare (pool, 48000, 0, progress, cancel);   // any thread
        ...                                       // stop whatever reads the pool's waves
        if (! conversion.commit (pool))           // the thread that owns the pool
            show (conversion.error);

    `prepare` only reads the pool: it makes the converted waves beside it, so the pool stays
    usable (and audible) meanwhile, and a cancel or a refusal leaves the pool, its rate and
    every wave exactly as they were. Each thread reuses its buffers and its converters from
    wave to wave; waves go to threads longest first, so the threads finish close together.
    `commit` is cheap: it swaps the new waves in and sets the pool's rate. No wave of the pool
    may be added, removed or changed between the two phases; commit refuses if one was.
*/
class CPoolConversion
{
public:
    /** Written by the workers, read by anyone: input frames converted so far of the total. */
    struct Progress
    {
        std::atomic<uint64_t> framesDone { 0 };
        std::atomic<uint64_t> framesTotal { 0 };
        /** 0 to 1; 1 when there is nothing to convert. */
        double fraction() const;
    };

    /** `threads` 0 means one per hardware thread. */
    static CPoolConversion prepare (const CWaveDataPool& pool, uint32_t toRate, unsigned threads, Progress& progress,
                                    const std::atomic<bool>& cancel);

    /** Swaps the converted waves into `pool` and sets its rate; true on success. False, with
        the pool untouched, when the preparation failed, was cancelled, was committed already
        or the pool changed since. */
    bool commit (CWaveDataPool& pool);

    /** True when commit can go ahead. */
    bool ready() const { return prepared; }

    uint32_t rate = 0;
    bool cancelled = false;
    /** Why the conversion cannot be done: the first wave's reason, followed by
        " (and N more samples)" when more than one was refused. Empty when ready or cancelled. */
    std::string error;
    /** Threads that worked. */
    unsigned threadsUsed = 0;

private:
    bool prepared = false;
    /** By pool index: the wave converted, or null where the wave is at the rate already. */
    std::vector<std::unique_ptr<CWaveData>> converted;
    /** The waves the conversion was made from, to notice a pool changed before commit. */
    std::vector<const CWaveData*> sources;
};
