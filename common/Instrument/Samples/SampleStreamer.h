#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class CWaveData;

/**
    Reads the rest of opened samples from their files, on a thread of its own, ahead of the
    voices that play them: a voice that starts on a sample plays its head from memory and asks
    for the rest (CWaveData::FillBufferWithSampleData does, with two atomic stores: the audio
    thread neither waits nor allocates), and this thread reads it with an ordinary read and
    hands it over. Whole streams read this way stay within a memory budget: past it, the
    streams used least recently go again (never one that a reader holds at that moment).

    One streamer serves the whole program. Samples of opened files register when they are made
    and unregister when they go; the streamer never reads into a sample's memory while it works,
    so unregistering never waits for a disk, and a sample that went meanwhile is skipped.
*/
class CSampleStreamer
{
public:
    static CSampleStreamer& instance();

    /** Streams read within this many clock ticks (about two seconds) are kept even past the
        budget: they belong to sounds playing now. */
    static constexpr uint32_t kDefaultRecentTicks = 500;
    void setRecentTicks (uint32_t ticks) { recentTicks.store (ticks, std::memory_order_relaxed); }

    /** Memory that whole streams of opened samples may take; 256 MB unless set. */
    void setBudget (size_t bytes) { budget.store (bytes, std::memory_order_relaxed); }
    size_t ReplyBudget() const { return budget.load (std::memory_order_relaxed); }
    /** Bytes of whole streams held now, and their count; for tests and benchmarks. */
    size_t ReplyBytesHeld() const { return bytesHeld.load (std::memory_order_relaxed); }
    /** Voices that reached the end of a head before the rest was read. */
    uint64_t ReplyUnderruns() const { return underruns.load (std::memory_order_relaxed); }

    void registerWave (CWaveData& wave);
    void unregisterWave (CWaveData& wave);

    /** From any thread, the audio thread too: something was asked for. */
    void poke() { requests.fetch_add (1, std::memory_order_release); }
    void noteUnderrun() { underruns.fetch_add (1, std::memory_order_relaxed); }
    /** Ticks of the streamer's clock (about 250 a second while samples of files are open):
        readers stamp their last use with it, so the longest unused streams go first. */
    uint32_t ReplyClock() const { return clock.load (std::memory_order_relaxed); }

    /** A whole stream was published (by this thread or by a reader that read it itself) or
        dropped: the bytes held change by `delta`. */
    void accountBytes (int64_t delta);

    /** Waits until every request made before the call was served or found unreadable; for tests
        and for a caller that must hear a sample whole. */
    void waitUntilIdle();

private:
    CSampleStreamer();
    void run();
    /** Reads the whole streams asked for since the last round. */
    void serveRequests (std::unique_lock<std::mutex>& held);
    /** Lets the streams used least recently go until the bytes held fit the budget. */
    void keepWithinBudget();
    bool isRegistered (const CWaveData* wave, uint64_t serial) const;

    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable idle;
    std::vector<CWaveData*> waves; // the samples of opened files, under `lock`
    uint64_t servedRequests = 0;
    std::atomic<uint64_t> requests { 0 };
    std::atomic<size_t> budget { (size_t) 256 * 1024 * 1024 };
    std::atomic<size_t> bytesHeld { 0 };
    std::atomic<uint64_t> underruns { 0 };
    std::atomic<uint32_t> clock { 1 };
    std::atomic<uint32_t> recentTicks { kDefaultRecentTicks };
    uint64_t nextSerial = 1;
    std::thread worker;
};
