/*
 * Gives cells a wave's peak outline from a CPeakCache and remembers which cells asked before the
 * wave was measured. The cache reports each measured wave from its own thread into arrived, under
 * arrivedLock, and triggers an async update. handleAsyncUpdate then swaps that list out on the
 * message thread and repaints the cells waiting for those waves. forgetAll clears the cache and
 * arrived and marks every waiting cell for repainting.
 */
#include "SampleEnvelopes.h"

#include <algorithm>

SampleEnvelopes::SampleEnvelopes()
    : peaks ([this] (const CWaveData* wave)
             {
                 {
                     const std::lock_guard<std::mutex> held (arrivedLock);
                     arrived.push_back (wave);
                 }
                 triggerAsyncUpdate();
             })
{
}

SampleEnvelopes::~SampleEnvelopes()
{
    peaks.forgetAll();
    cancelPendingUpdate();
}

CPeakCache::Peaks SampleEnvelopes::peaksFor (const CWaveData& wave, juce::Component& cell)
{
    if (auto found = peaks.find (wave))
        return found;
    auto& cells = waiting[&wave];
    // A cell that paints again before its outline arrives is listed only once.
    const bool listed = std::any_of (cells.begin(), cells.end(), [&cell] (const auto& c) { return c == &cell; });
    if (! listed)
        cells.emplace_back (&cell);
    peaks.request (wave);
    return nullptr;
}

void SampleEnvelopes::forgetAll()
{
    peaks.forgetAll();
    {
        const std::lock_guard<std::mutex> held (arrivedLock);
        arrived.clear();
    }
    // The cells that waited ask again when they paint, after the pool has changed.
    repaintAllWaiting = true;
    triggerAsyncUpdate();
}

void SampleEnvelopes::handleAsyncUpdate()
{
    std::vector<const CWaveData*> done;
    {
        const std::lock_guard<std::mutex> held (arrivedLock);
        // Swapped, so the lock is held only for the exchange and not while repainting.
        done.swap (arrived);
    }
    auto repaintAll = [] (const std::vector<juce::Component::SafePointer<juce::Component>>& cells)
    {
        for (const auto& cell : cells)
            if (cell != nullptr)
                cell->repaint();
    };
    if (repaintAllWaiting)
    {
        repaintAllWaiting = false;
        auto all = std::move (waiting);
        waiting.clear();
        for (const auto& [wave, cells] : all)
            repaintAll (cells);
    }
    for (const auto* wave : done)
    {
        const auto found = waiting.find (wave);
        if (found == waiting.end())
            continue;
        auto cells = std::move (found->second);
        waiting.erase (found);
        repaintAll (cells);
    }
}
