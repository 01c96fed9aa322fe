#pragma once

#include "WavePeaks.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CWaveData;

/**
    The peaks of a pool's samples, measured on a thread of its own and kept per sample: every
    cell that shows one sample draws the one measurement. The thread starts with the first
    request and sleeps while nothing is asked.

    A sample is known by its address in the pool, together with its stream's address, length
    and channels: a sample whose stream was replaced (converted to another rate), or another
    sample made later at a freed address, is not mistaken for the one measured. That is only a
    guard against a stale outline; the owner must still call forgetAll() before any sample of
    the pool is changed or deleted, as the thread may be reading it.
*/
class CPeakCache
{
public:
    using Peaks = std::shared_ptr<const CWavePeaks>;
    /** Told on the cache's thread after each measurement is kept, with the wave measured. */
    using Measured = std::function<void (const CWaveData*)>;

    explicit CPeakCache (Measured onMeasured = {});
    ~CPeakCache();

    CPeakCache (const CPeakCache&) = delete;
    CPeakCache& operator= (const CPeakCache&) = delete;

    /** The peaks of `wave` as it is now, once measured; null until then. */
    Peaks find (const CWaveData& wave) const;
    /** Asks for `wave`'s peaks, unless they are measured or asked for already. The latest
        request is measured first: the cells painted last are the ones on the screen now. */
    void request (const CWaveData& wave);
    /** Waits for a measurement in progress (and its report), then drops the requests and every
        measurement: nothing of the pool is read afterwards. Before the pool's samples change. */
    void forgetAll();
    /** Waits until every request made so far was measured or forgotten; for tests and benchmarks. */
    void waitUntilIdle();

    /** Measurements made so far: two cells with one sample cost one. */
    uint64_t ReplyMeasurements() const { return measurements.load (std::memory_order_relaxed); }

private:
    /** What a wave's peaks depend on, as it was when they were asked for. */
    struct Stamp
    {
        const unsigned char* data = nullptr;
        uint32_t bits = 0;
        uint32_t samples = 0;
        bool stereo = false;
        bool operator== (const Stamp& other) const
        {
            return data == other.data && bits == other.bits && samples == other.samples && stereo == other.stereo;
        }
    };
    struct Entry
    {
        Stamp stamp;
        Peaks peaks; // null until measured
        bool asked = false;
    };
    static Stamp stampOf (const CWaveData& wave);
    void run();

    const Measured onMeasured;
    mutable std::mutex lock;
    std::condition_variable wake;
    std::condition_variable idle;
    std::map<const CWaveData*, Entry> entries; // under `lock`
    std::vector<const CWaveData*> requests;    // under `lock`, the latest last
    const CWaveData* busy = nullptr;           // under `lock`: measured (or reported) now
    uint64_t generation = 0;                   // under `lock`: forgetAll calls so far
    bool stopping = false;                     // under `lock`
    std::atomic<uint64_t> measurements { 0 };
    std::thread worker;
};
