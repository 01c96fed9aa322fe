#pragma once

#include "SampleFileEncoder.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/**
    Runs a job on every sample of a list on all cores and hands the results over in the list's
    order, as a writer needs them. Only a few samples are worked on ahead of the one handed
    over (one per thread and two more), each in an encoder of its own that keeps its buffers
    from sample to sample: the memory does not grow with the list, and a thread never waits
    for the writer unless the writer falls behind.
*/
class OrderedSampleWork
{
public:
    /** Does sample `index` in `encoder`; false with `reason` when it cannot. */
    using Job = std::function<bool (CSampleFileEncoder& encoder, size_t index, std::string& reason)>;

    /** Starts at once. `threads` 0 means one per hardware thread. */
    OrderedSampleWork (size_t count, Job job, unsigned threads = 0);
    /** Stops the threads after the samples they are doing. */
    ~OrderedSampleWork();

    OrderedSampleWork (const OrderedSampleWork&) = delete;
    OrderedSampleWork& operator= (const OrderedSampleWork&) = delete;

    /** Waits for the next sample in order and gives the encoder that did it, which stays as
        it is until the next call; null, with `reason`, when the job failed on it (or all were
        handed over). */
    const CSampleFileEncoder* next (std::string& reason);

private:
    struct Slot
    {
        CSampleFileEncoder encoder;
        bool done = false;
        bool succeeded = false;
        std::string reason;
    };

    void work();

    const size_t count;
    const Job job;
    std::vector<std::unique_ptr<Slot>> slots;
    std::vector<std::thread> threads;
    std::mutex lock;
    std::condition_variable changed;
    size_t claimed = 0;    // samples a thread has taken
    size_t handedOver = 0; // samples next() has given out; the last one's slot is still in use
    bool stopping = false;
};
