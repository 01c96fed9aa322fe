#include "PeakCache.h"

#include "WaveData.h"

#include <algorithm>

CPeakCache::CPeakCache (Measured measured) : onMeasured (std::move (measured)) {}

CPeakCache::~CPeakCache()
{
    {
        std::lock_guard<std::mutex> held (lock);
        stopping = true;
        requests.clear();
    }
    wake.notify_all();
    if (worker.joinable())
        worker.join();
}

CPeakCache::Stamp CPeakCache::stampOf (const CWaveData& wave)
{
    return { wave.ReplyDataPtr(), wave.ReplyCompressedDataSizeInBits(), wave.ReplySamplesCount(), wave.IsStereo() };
}

CPeakCache::Peaks CPeakCache::find (const CWaveData& wave) const
{
    const Stamp now = stampOf (wave);
    std::lock_guard<std::mutex> held (lock);
    const auto found = entries.find (&wave);
    if (found == entries.end() || ! (found->second.stamp == now))
        return nullptr;
    return found->second.peaks;
}

void CPeakCache::request (const CWaveData& wave)
{
    const Stamp now = stampOf (wave);
    std::lock_guard<std::mutex> held (lock);
    if (stopping)
        return;
    auto& entry = entries[&wave];
    if (entry.asked && entry.stamp == now)
        return; // measured, or waiting to be
    entry = { now, nullptr, true };
    // A wave whose stream changed may still wait under its old stamp: it is measured once.
    requests.erase (std::remove (requests.begin(), requests.end(), &wave), requests.end());
    requests.push_back (&wave);
    if (! worker.joinable())
        worker = std::thread ([this] { run(); });
    wake.notify_all();
}

void CPeakCache::forgetAll()
{
    std::unique_lock<std::mutex> held (lock);
    ++generation;
    requests.clear();
    entries.clear();
    idle.wait (held, [this] { return busy == nullptr; });
}

void CPeakCache::waitUntilIdle()
{
    std::unique_lock<std::mutex> held (lock);
    idle.wait (held, [this] { return busy == nullptr && requests.empty(); });
}

void CPeakCache::run()
{
    std::unique_lock<std::mutex> held (lock);
    for (;;)
    {
        wake.wait (held, [this] { return stopping || ! requests.empty(); });
        if (stopping)
            return;
        const CWaveData* wave = requests.back();
        requests.pop_back();
        const auto stamp = entries[wave].stamp;
        const uint64_t askedIn = generation;
        busy = wave;

        held.unlock();
        auto peaks = std::make_shared<const CWavePeaks> (CWavePeaks::Measure (*wave));
        measurements.fetch_add (1, std::memory_order_relaxed);
        held.lock();

        // Kept only if nothing was forgotten meanwhile and the wave was not asked for afresh.
        const auto found = entries.find (wave);
        const bool kept = askedIn == generation && found != entries.end() && found->second.stamp == stamp;
        if (kept)
            found->second.peaks = std::move (peaks);
        if (kept && onMeasured)
        {
            // Still `busy`: forgetAll waits for the report too, so no report names a wave of a
            // pool that was changed since.
            held.unlock();
            onMeasured (wave);
            held.lock();
        }
        busy = nullptr;
        idle.notify_all();
    }
}
