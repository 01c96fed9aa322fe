#pragma once

#include "ConverterCache.h"
#include "WaveDataPool.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/**
    Reads dropped sample files on worker threads: each file is read, checked, converted to the
    instrument's rate and measured there, and handed to the message thread as it is done, so
    that the window keeps answering however long a drop takes. Nothing here touches a model:
    what arrives is a wave that the receiver puts into its pool itself.
*/
class SampleLoader
{
public:
    /** One file's result, delivered on the message thread. */
    struct Result
    {
        /** The file's place in the batch's list. */
        size_t item = 0;
        /** The sample at the batch's rate, or null when the file cannot be used (`refusal`). */
        std::unique_ptr<CWaveData> wave;
        /** The file as it was before it was read, for the pool to find it again. */
        CWaveDataPool::FileStamp stamp;
        /** The level the editor shows and the volume law uses (CWaveLevel). */
        float level = 0.0f;
        std::string refusal;
    };
    using Delivery = std::function<void (Result&)>;

    /** Shared by the workers and the message thread; `cancel` stops the workers at the next
        file, and nothing is delivered after it, even what was already on its way. */
    class Batch
    {
    public:
        void cancel() { cancelled = true; }
        bool isCancelled() const { return cancelled.load(); }

    private:
        friend class SampleLoader;
        std::vector<std::string> paths;
        uint32_t rate = 0;
        Delivery deliver;
        std::atomic<size_t> next { 0 };
        std::atomic<bool> cancelled { false };
    };

    /** `threads` 0: one per hardware thread. */
    explicit SampleLoader (int threads = 0);
    /** Cancels every batch and waits for the files being read. */
    ~SampleLoader();

    SampleLoader (const SampleLoader&) = delete;
    SampleLoader& operator= (const SampleLoader&) = delete;

    /** Starts reading `paths` into waves at `rate`; `deliver` gets each on the message thread,
        in the order they are done. Keep the batch to cancel it. */
    std::shared_ptr<Batch> load (std::vector<std::string> paths, uint32_t rate, Delivery deliver);

    /** Reads one file as a worker does; for callers that must have it at once. */
    static Result read (const std::string& path, uint32_t rate, CConverterCache& converters);

private:
    static void work (const std::shared_ptr<Batch>& batch);

    int threadCount = 1;
    juce::ThreadPool pool;
    std::vector<std::weak_ptr<Batch>> batches;
};
