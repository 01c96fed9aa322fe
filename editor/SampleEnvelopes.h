#pragma once

#include "PeakCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <mutex>
#include <vector>

/**
    The outlines that the cells draw, for one pool: measured by a CPeakCache off the message
    thread, kept per sample. A cell asks while it paints; when its sample has not been measured
    yet it paints without, and is repainted once the measurement arrives (if it still exists).
*/
class SampleEnvelopes : private juce::AsyncUpdater
{
public:
    SampleEnvelopes();
    ~SampleEnvelopes() override;

    /** `wave`'s outline when measured; else null, and `cell` is repainted once it is. */
    CPeakCache::Peaks peaksFor (const CWaveData& wave, juce::Component& cell);
    /** Before any sample of the pool is changed or deleted: waits for a measurement in
        progress and forgets them all; the cells waiting paint again (and ask again) soon. */
    void forgetAll();

    /** The measurements, for tests and benchmarks. */
    CPeakCache& cache() { return peaks; }

private:
    void handleAsyncUpdate() override;

    /** Message thread only: the cells to repaint when a wave's outline arrives. */
    std::map<const CWaveData*, std::vector<juce::Component::SafePointer<juce::Component>>> waiting;
    /** Waves measured since the last update, from the cache's thread; under `arrivedLock`. */
    std::mutex arrivedLock;
    std::vector<const CWaveData*> arrived;
    bool repaintAllWaiting = false;
    /** Last: its thread, which reports into `arrived`, ends first. */
    CPeakCache peaks;
};
