#include "SampleStreamer.h"

#include "SampleFile.h"
#include "WaveData.h"

#include <algorithm>
#include <chrono>

namespace
{
/** A streamer round while samples of files are open: a voice that asks at the start of a
    head of 0.74 s waits at most this long before its read begins. */
constexpr std::chrono::milliseconds kRound { 4 };
} // namespace

CSampleStreamer& CSampleStreamer::instance()
{
    // Made on first use and never destroyed: its thread may be inside a read of a disk that
    // went away when the program ends, and must not be waited for then.
    static CSampleStreamer* streamer = new CSampleStreamer();
    return *streamer;
}

CSampleStreamer::CSampleStreamer()
{
    worker = std::thread ([this] { run(); });
    worker.detach();
}

void CSampleStreamer::registerWave (CWaveData& wave)
{
    std::lock_guard<std::mutex> held (lock);
    wave.streamSerial = nextSerial++;
    waves.push_back (&wave);
    wake.notify_all();
}

void CSampleStreamer::unregisterWave (CWaveData& wave)
{
    std::lock_guard<std::mutex> held (lock);
    const auto found = std::find (waves.begin(), waves.end(), &wave);
    if (found != waves.end())
    {
        *found = waves.back();
        waves.pop_back();
    }
    wave.streamSerial = 0;
}

void CSampleStreamer::accountBytes (int64_t delta)
{
    if (delta >= 0)
        bytesHeld.fetch_add ((size_t) delta, std::memory_order_relaxed);
    else
        bytesHeld.fetch_sub ((size_t) -delta, std::memory_order_relaxed);
}

bool CSampleStreamer::isRegistered (const CWaveData* wave, uint64_t serial) const
{
    return serial != 0 && std::find (waves.begin(), waves.end(), wave) != waves.end() && wave->streamSerial == serial;
}

void CSampleStreamer::waitUntilIdle()
{
    const uint64_t asked = requests.load (std::memory_order_acquire);
    std::unique_lock<std::mutex> held (lock);
    wake.notify_all();
    idle.wait (held, [&] { return servedRequests >= asked; });
}

void CSampleStreamer::run()
{
    std::unique_lock<std::mutex> held (lock);
    for (;;)
    {
        // With no sample of a file open there is nothing to stream: sleep until one registers.
        if (waves.empty())
            wake.wait (held, [&] { return ! waves.empty() || requests.load() != servedRequests; });
        else
            wake.wait_for (held, kRound);
        clock.fetch_add (1, std::memory_order_relaxed);

        const uint64_t asked = requests.load (std::memory_order_acquire);
        if (asked != servedRequests)
            serveRequests (held);
        if (bytesHeld.load (std::memory_order_relaxed) > budget.load (std::memory_order_relaxed))
            keepWithinBudget();
        servedRequests = asked;
        idle.notify_all();
    }
}

void CSampleStreamer::serveRequests (std::unique_lock<std::mutex>& held)
{
    struct Job
    {
        CWaveData* wave;
        uint64_t serial;
        std::shared_ptr<const CSampleFile> file;
    };
    std::vector<Job> jobs;
    for (auto* wave : waves)
        if (wave->TakeStreamRequest() && ! wave->HoldsWholeStream())
            jobs.push_back ({ wave, wave->streamSerial, nullptr });

    for (auto& job : jobs)
    {
        // The wave may go while its stream is read: what the read needs is taken now, and the
        // bytes go to the wave only if it is still there afterwards.
        if (! isRegistered (job.wave, job.serial))
            continue;
        const CSampleFile* file = job.wave->ReplyFile();
        if (file == nullptr || file->changeSeen())
            continue;
        const uint64_t offset = job.wave->ReplyFileOffset();
        const size_t streamBytes = job.wave->ReplyStreamBytes();
        const uint32_t bits = job.wave->ReplyCompressedDataSizeInBits();
        // The file object lives as long as a wave refers to it; a shared hold keeps it for the read.
        std::shared_ptr<const CSampleFile> keep = job.wave->shareFile();

        held.unlock();
        std::unique_ptr<unsigned char[]> stream (new unsigned char[streamBytes + CWaveData::kStreamPadding]);
        bool read = keep->readAt (offset, stream.get(), streamBytes);
        if (read)
            BlockStreamFormat::closeStream (stream.get(), bits);
        held.lock();

        if (read && isRegistered (job.wave, job.serial) && job.wave->AdoptWholeStream (stream.get()))
        {
            stream.release();
            accountBytes ((int64_t) (streamBytes + CWaveData::kStreamPadding));
        }
    }
}

void CSampleStreamer::keepWithinBudget()
{
    const uint32_t now = clock.load (std::memory_order_relaxed);
    const uint32_t recent = recentTicks.load (std::memory_order_relaxed);
    while (bytesHeld.load (std::memory_order_relaxed) > budget.load (std::memory_order_relaxed))
    {
        CWaveData* oldest = nullptr;
        for (auto* wave : waves)
        {
            if (! wave->HoldsWholeStream() || now - wave->ReplyLastUse() < recent)
                continue;
            if (oldest == nullptr || (int32_t) (wave->ReplyLastUse() - oldest->ReplyLastUse()) < 0)
                oldest = wave;
        }
        if (oldest == nullptr)
            return; // every stream held is playing now
        accountBytes (-(int64_t) oldest->DropWholeStream());
    }
}
