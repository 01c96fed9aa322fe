// A 1 GB instrument: opening it against `cat` of the same file, saving it, and converting its
// pool to another rate on one and on two threads. (The conversion's rate against
// zita-resampler's own is in PoolConversionBench.cpp.)
//
// The 1 GB file is made once, in a child process, as korv-bench-1g.kci in the temporary
// folder, and kept there for later runs (delete it to make it again); with less than 3 GB
// free the benchmarks that need it skip with a message. Its samples are loud 24-bit blocks of
// random values (the widest, slowest blocks the codec has), 300 stereo samples at 44100 Hz.
//
// Open against cat: each iteration runs `cat file > /dev/null` and then a child process that
// opens the file, both from the page cache, and times both whole processes; the counters give
// both times, their ratio (open / cat) and the opening child's peak resident set (getrusage).
// POSIX only (fork); elsewhere these skip.
#include "ChildProcess.h"
#include "InstrumentData.h"
#include "LoudWave.h"
#include "PoolMeasures.h"
#include "PoolConversion.h"
#include "SampleStreamer.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <juce_core/juce_core.h>
#include <memory>
#include <vector>

using namespace PoolMeasures;

namespace
{
constexpr uint32_t kRate = 44100; // LoudWave's rate
constexpr uint32_t kNewRate = 48000;

juce::File bigFile()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("korv-bench-1g.kci");
}

/** The 1 GB file, made if missing; false with `why` when it cannot be. */
bool haveBigFile (std::string& why)
{
    const auto file = bigFile();
    if (file.getSize() > 1000ll * 1024 * 1024)
        return true;
#if KORV_BENCH_FORK
    if (file.getParentDirectory().getBytesFreeOnVolume() < 3ll * 1024 * 1024 * 1024)
    {
        why = "less than 3 GB free in " + file.getParentDirectory().getFullPathName().toStdString();
        return false;
    }
    // Made in a child, so this process never holds the gigabyte it took to make.
    double wall = 0;
    long peak = 0;
    const bool made = ChildProcess::run (
        [&]
        {
            CInstrument instrument (kRate);
            LoudWave::fillInstrument (instrument, 1024);
            return instrument.ConvertInstrument (file.getFullPathName().toRawUTF8());
        },
        wall, peak);
    if (! made)
        why = "the 1 GB file could not be written";
    return made;
#else
    why = "needs fork()";
    return false;
#endif
}

/** The big file opened once (heads only: it costs this process little memory). */
CInstrument* openedBig (std::string& why)
{
    static std::unique_ptr<CInstrument> opened;
    if (opened == nullptr && haveBigFile (why))
    {
        opened = std::make_unique<CInstrument> (kRate);
        if (! opened->LoadCompressedInstrument (bigFile().getFullPathName().toRawUTF8()))
        {
            why = opened->lastError;
            opened.reset();
        }
    }
    return opened.get();
}

/** The 1 GB file's path, made if missing; false, with the benchmark skipped, when it cannot be. */
[[maybe_unused]] bool bigFileOrSkip (benchmark::State& state, std::string& path)
{
    std::string why;
    if (! haveBigFile (why))
    {
        state.SkipWithError (why.c_str());
        return false;
    }
    path = bigFile().getFullPathName().toStdString();
    return true;
}

void BigOpenAgainstCat (benchmark::State& state)
{
#if KORV_BENCH_FORK
    std::string path;
    if (! bigFileOrSkip (state, path))
        return;
    const auto cat = [&] {
        const int out = open ("/dev/null", O_WRONLY);
        dup2 (out, 1);
        execlp ("cat", "cat", path.c_str(), (char*) nullptr);
        return false;
    };
    double wall = 0, catTotal = 0, openTotal = 0;
    long peak = 0, worstPeak = 0;
    ChildProcess::run (cat, wall, peak); // into the page cache
    for (auto _ : state)
    {
        if (!ChildProcess::run (cat, wall, peak))
            state.SkipWithError ("cat failed");
        catTotal += wall;
        if (!ChildProcess::run ([&] { return CInstrument (kRate).LoadCompressedInstrument (path.c_str()); }, wall,
                                peak))
            state.SkipWithError ("open failed");
        openTotal += wall;
        worstPeak = std::max (worstPeak, peak);
        state.SetIterationTime (wall);
    }
    const double n = (double) state.iterations();
    state.counters["cat_ms"] = catTotal / n * 1000.0;
    state.counters["open_ms"] = openTotal / n * 1000.0;
    state.counters["open_over_cat"] = openTotal / catTotal;
    state.counters["open_peak_rss_MB"] = (double) worstPeak / 1024.0;
    state.counters["file_MB"] = (double) bigFile().getSize() / (1024.0 * 1024.0);
#else
    state.SkipWithError ("needs fork()");
#endif
}

/** Memory while playing: a child opens the 1 GB file and plays the first two seconds of every
    sample, one after another, as voices would (its head at once, the rest through the
    streamer), with whole streams kept within a 128 MB budget. The counters give the child's
    peak resident set, the most the streamer held, and the voices that waited at a head's end.
    Registered before the benchmarks that open the file in this process: a child forked after
    the streamer's thread started would inherit the streamer without its thread. */
void BigPlayMemory (benchmark::State& state)
{
#if KORV_BENCH_FORK
    std::string path;
    if (! bigFileOrSkip (state, path))
        return;
    constexpr size_t kBudget = (size_t) 128 * 1024 * 1024;
    long worstPeak = 0;
    for (auto _ : state)
    {
        double wall = 0;
        long peak = 0;
        const bool played = ChildProcess::run (
            [&]
            {
                auto& streamer = CSampleStreamer::instance();
                streamer.setBudget (kBudget);
                streamer.setRecentTicks (0);
                CInstrument instrument (kRate);
                if (! instrument.LoadCompressedInstrument (path.c_str()))
                    return false;
                std::vector<float> block (200);
                size_t mostHeld = 0;
                for (uint32_t i = 0; i < instrument.wavePool.wavesCount; ++i)
                {
                    const auto& wave = *instrument.wavePool.ReplyWaveData (i);
                    uint32_t bitPosition, blockCounter, delivered, magnitudeMask, signMask, alignShift;
                    uint8_t width;
                    wave.InitCounters (bitPosition, blockCounter, width, delivered, magnitudeMask, signMask, alignShift);
                    for (uint32_t done = 0; done < 2 * kRate * 2; done += 200)
                    {
                        wave.FillBufferWithSampleData (200, block.data(), bitPosition, blockCounter, width, delivered,
                                                       magnitudeMask, signMask, alignShift);
                        if (done == 0)
                            streamer.waitUntilIdle(); // the head's time: the rest arrives meanwhile
                    }
                    mostHeld = std::max (mostHeld, streamer.ReplyBytesHeld());
                }
                // Within the budget, give or take the one stream read last.
                return mostHeld <= kBudget + 8 * 1024 * 1024 && streamer.ReplyUnderruns() == 0;
            },
            wall, peak);
        if (! played)
            state.SkipWithError ("playing failed, went past the budget or waited for the disk");
        worstPeak = std::max (worstPeak, peak);
        state.SetIterationTime (wall);
    }
    state.counters["play_peak_rss_MB"] = (double) worstPeak / 1024.0;
    state.counters["budget_MB"] = (double) kBudget / (1024.0 * 1024.0);
    state.counters["file_MB"] = (double) bigFile().getSize() / (1024.0 * 1024.0);
#else
    state.SkipWithError ("needs fork()");
#endif
}

void BigSave (benchmark::State& state)
{
    std::string why;
    auto* big = openedBig (why);
    if (big == nullptr)
    {
        state.SkipWithError (why.c_str());
        return;
    }
    const auto out = bigFile().getSiblingFile ("korv-bench-1g-saved.kci");
    double cpu = 0;
    for (auto _ : state)
    {
        const double cpuBefore = processCpuSeconds();
        if (! big->ConvertInstrument (out.getFullPathName().toRawUTF8()))
            state.SkipWithError (big->lastError.c_str());
        cpu += processCpuSeconds() - cpuBefore;
    }
    out.deleteFile();
    state.counters["cpu_s"] = cpu / (double) state.iterations();
    state.SetBytesProcessed ((int64_t) state.iterations() * bigFile().getSize());
}

void BigRateChange (benchmark::State& state)
{
    std::string why;
    auto* big = openedBig (why);
    if (big == nullptr)
    {
        state.SkipWithError (why.c_str());
        return;
    }
    const auto threads = (unsigned) state.range (0);
    double cpu = 0;
    for (auto _ : state)
    {
        CPoolConversion::Progress progress;
        const std::atomic<bool> cancel { false };
        const double cpuBefore = processCpuSeconds();
        auto conversion = big->PrepareSampleRate (kNewRate, threads, progress, cancel);
        cpu += processCpuSeconds() - cpuBefore;
        if (! conversion.ready())
            state.SkipWithError (conversion.error.c_str());
        state.PauseTiming();
        conversion = CPoolConversion(); // the new waves go; the pool stays at its rate
        state.ResumeTiming();
    }
    const double samples = (double) poolSamples (big->wavePool);
    state.counters["cpu_s"] = cpu / (double) state.iterations();
    state.counters["samples_per_s"] = benchmark::Counter (samples * (double) state.iterations(), benchmark::Counter::kIsRate);
    state.counters["samples_per_s_per_thread"] =
        benchmark::Counter (samples * (double) state.iterations() / threads, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (BigOpenAgainstCat)->Iterations (5)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BigPlayMemory)->Iterations (1)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BigSave)->Iterations (2)->UseRealTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BigRateChange)->Arg (1)->Arg (2)->Iterations (1)->UseRealTime()->Unit (benchmark::kMillisecond);
