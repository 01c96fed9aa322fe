#include "OrderedSampleWork.h"

#include <algorithm>

OrderedSampleWork::OrderedSampleWork (size_t sampleCount, Job sampleJob, unsigned threadCount)
    : count (sampleCount), job (std::move (sampleJob))
{
    if (threadCount == 0)
        threadCount = std::max (1u, std::thread::hardware_concurrency());
    threadCount = (unsigned)std::min<size_t> (threadCount, std::max<size_t> (count, 1));
    // One slot per thread, one for the sample being written, one ready behind it.
    const size_t slotCount = threadCount + 2;
    for (size_t i = 0; i < slotCount; ++i)
        slots.push_back (std::make_unique<Slot>());
    for (unsigned t = 0; t < threadCount; ++t)
        threads.emplace_back ([this] { work(); });
}

OrderedSampleWork::~OrderedSampleWork()
{
    {
        std::lock_guard<std::mutex> guard (lock);
        stopping = true;
    }
    changed.notify_all();
    for (auto& thread : threads)
        thread.join();
}

void OrderedSampleWork::work()
{
    for (;;)
    {
        size_t index = 0;
        {
            std::unique_lock<std::mutex> guard (lock);
            // Sample i takes slot i % slots: free once the sample before it there was handed
            // over and the writer has moved past it (handedOver counts the one in use).
            changed.wait (guard,
                          [this] { return stopping || claimed >= count || claimed + 1 < handedOver + slots.size(); });
            if (stopping || claimed >= count)
                return;
            index = claimed++;
        }
        Slot& slot = *slots[index % slots.size()];
        std::string reason;
        const bool succeeded = job (slot.encoder, index, reason);
        {
            std::lock_guard<std::mutex> guard (lock);
            slot.succeeded = succeeded;
            slot.reason = std::move (reason);
            slot.done = true;
        }
        changed.notify_all();
    }
}

const CSampleFileEncoder* OrderedSampleWork::next (std::string& reason)
{
    std::unique_lock<std::mutex> guard (lock);
    if (handedOver > 0)
        slots[(handedOver - 1) % slots.size()]->done = false; // the writer is done with it
    if (handedOver >= count)
    {
        reason = "no sample is left";
        return nullptr;
    }
    Slot& slot = *slots[handedOver % slots.size()];
    ++handedOver;
    changed.notify_all();
    changed.wait (guard, [&slot] { return slot.done; });
    if (!slot.succeeded)
    {
        reason = slot.reason;
        return nullptr;
    }
    return &slot.encoder;
}
