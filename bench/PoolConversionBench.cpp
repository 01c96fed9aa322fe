// The pool's rate conversion against zita-resampler's own `Resampler` on the same audio: a
// 64 MB pool of loud stereo noise (LoudWave) converted from 44100 to 48000 Hz.
//
// What each side does differs, and the benchmarks say so by name:
// - ZitaOwnRate: zita alone on the pool already decoded to floats, one converter reset per
//   wave, the output into one buffer reused for every wave (so it never touches fresh memory).
// - PoolResampleStage: the pool conversion's resampling stage alone (CRateConverter, in the
//   pieces the conversion uses) on the same floats, its output dropped: this is what compares
//   like with like against zita.
// - PoolConversionRate: the whole conversion as the editor runs it, from the compressed waves
//   to new compressed waves: decoding, resampling, encoding, and the new streams' memory,
//   which is fresh for every pass (the old pool stays alive beside the new one).
// - PoolAgainstZita/threads: the three above taken in turns within each iteration, the pool
//   conversion on 1 or 2 threads, all timed by the process's CPU time (so per core), so that a
//   loaded machine slows all of them alike. Its counters give each rate and the ratios to
//   zita's, the page faults of a pool pass, and what fresh memory alone costs: as many new
//   arrays as the pass makes streams, of their sizes, written once (fresh_over_zita is its time
//   over zita's; pool_over_zita_and_fresh compares the pass with zita and that memory
//   together). rest_over_zita is what the pass spends beyond the resampling stage and that
//   memory (decoding, encoding), over zita's time.
// - PoolAgainstZitaWarm/threads: the same comparison with the new streams in pages the process
//   has touched before: the C library is told to keep what it frees (glibc only; elsewhere the
//   benchmark says it cannot), so each pass reuses the pages the last pass's waves left. That
//   is the conversion's own cost, without the first touch of fresh pages, which on some
//   virtual machines costs more than the resampling itself. zita runs on as many threads as
//   the conversion, so that both sides share the cores (and their caches) alike.
#include "InstrumentData.h"
#include "LoudWave.h"
#include "PoolConversion.h"
#include "PoolMeasures.h"
#include "RateConverter.h"
#include "WaveConverter.h"

#include <benchmark/benchmark.h>
#include <zita-resampler/resampler.h>

#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
  #include <malloc.h>
#endif

using namespace PoolMeasures;

namespace
{
constexpr uint32_t kRate = 44100; // LoudWave's rate
constexpr uint32_t kNewRate = 48000;

/** A 64 MB pool in memory. */
CInstrument& mediumPool()
{
    static std::unique_ptr<CInstrument> made;
    if (made == nullptr)
    {
        made = std::make_unique<CInstrument> (kRate);
        LoudWave::fillInstrument (*made, 64);
    }
    return *made;
}

/** The same pool decoded, a float array per wave. */
const std::vector<std::vector<float>>& decodedPool()
{
    static std::vector<std::vector<float>> decoded;
    if (decoded.empty())
    {
        const auto& pool = mediumPool().wavePool;
        decoded.resize (pool.wavesCount);
        for (uint32_t i = 0; i < pool.wavesCount; ++i)
        {
            decoded[i].resize (pool.ReplyWaveData (i)->ReplySamplesCount());
            pool.ReplyWaveData (i)->decodeToBuffer (decoded[i].data());
        }
    }
    return decoded;
}

/** zita over every decoded wave: one converter, reset per wave, one reused output buffer. */
class ZitaPass
{
public:
    ZitaPass()
    {
        size_t longest = 0;
        for (const auto& wave : decodedPool())
            longest = std::max (longest, wave.size());
        out.resize (longest * kNewRate / kRate + 4096);
        resampler.setup (kRate, kNewRate, 2, CRateConverter::kHalfLength);
    }

    void run() { runShare (0, 1); }

    /** The waves `first`, `first + step`, ...: several passes on their own threads share the
        pool between them. */
    void runShare (size_t first, size_t step)
    {
        const auto& waves = decodedPool();
        for (size_t i = first; i < waves.size(); i += step)
        {
            const auto& wave = waves[i];
            resampler.reset();
            resampler.inp_count = (unsigned) (wave.size() / 2);
            resampler.inp_data = const_cast<float*> (wave.data());
            resampler.out_count = (unsigned) (out.size() / 2);
            resampler.out_data = out.data();
            resampler.process();
            benchmark::DoNotOptimize (out.data());
        }
    }

private:
    std::vector<float> out;
    Resampler resampler;
};

/** zita over the pool on `threads` threads at once, each with its converter and buffer, so
    that a comparison on several cores has both sides share the machine alike. */
class ZitaOnThreads
{
public:
    explicit ZitaOnThreads (unsigned threads) : passes (threads) {}

    void run()
    {
        if (passes.size() == 1)
        {
            passes[0].run();
            return;
        }
        std::vector<std::thread> others;
        for (size_t t = 1; t < passes.size(); ++t)
            others.emplace_back ([this, t] { passes[t].runShare (t, passes.size()); });
        passes[0].runShare (0, passes.size());
        for (auto& other : others)
            other.join();
    }

private:
    std::vector<ZitaPass> passes;
};

/** The conversion's resampling stage over every decoded wave, fed in the conversion's pieces;
    the output is looked at and dropped. */
class StagePass
{
public:
    void run()
    {
        const CRateConverter::Sink sink = [] (const float* frames, size_t) { benchmark::DoNotOptimize (frames); };
        // The conversion feeds 20 blocks of 201 values at a time.
        constexpr size_t kPieceFrames = 201 * 20 / 2;
        for (const auto& wave : decodedPool())
        {
            const size_t frames = wave.size() / 2;
            converter.start (frames);
            for (size_t done = 0; done < frames; done += kPieceFrames)
                converter.push (wave.data() + done * 2, std::min (kPieceFrames, frames - done), sink);
            converter.finish (sink);
        }
    }

private:
    CRateConverter converter { kRate, kNewRate, 2 };
};

/** Fresh memory as a pool pass gets it for its new streams: arrays of the streams' sizes
    (`sizes`), each written once, all held to the end. */
void freshMemoryPass (const std::vector<size_t>& sizes)
{
    std::vector<std::unique_ptr<unsigned char[]>> arrays;
    arrays.reserve (sizes.size());
    for (size_t size : sizes)
    {
        arrays.emplace_back (new unsigned char[size]);
        std::memset (arrays.back().get(), 0x5a, size);
        benchmark::DoNotOptimize (arrays.back().get());
    }
}

/** One whole pool conversion on `threads` threads, its new waves kept for the caller to drop
    outside the time measured. */
CPoolConversion poolPass (unsigned threads)
{
    CPoolConversion::Progress progress;
    const std::atomic<bool> cancel { false };
    return mediumPool().PrepareSampleRate (kNewRate, threads, progress, cancel);
}

/** The CPU seconds `work` takes, on all the process's threads. */
template <typename Work>
double cpuSecondsOf (Work&& work)
{
    const double before = processCpuSeconds();
    work();
    return processCpuSeconds() - before;
}

/** One pool pass, its CPU time and page faults added to the totals; the new waves are
    returned, so the caller decides when they go. */
CPoolConversion timedPoolPass (benchmark::State& state, unsigned threads, double& cpu, long& faults)
{
    const long faultsBefore = minorFaults();
    CPoolConversion conversion;
    cpu += cpuSecondsOf ([&] { conversion = poolPass (threads); });
    faults += minorFaults() - faultsBefore;
    if (! conversion.ready())
        state.SkipWithError (conversion.error.c_str());
    return conversion;
}

/** The counters both comparisons give: each side's rate, their ratio, and the pass's faults. */
void setPoolCounters (benchmark::State& state, double zitaCpu, double poolCpu, long poolFaults)
{
    const double samples = (double) poolSamples (mediumPool().wavePool) * (double) state.iterations();
    state.counters["zita_Msps"] = samples / zitaCpu * 1e-6;
    state.counters["pool_Msps"] = samples / poolCpu * 1e-6;
    state.counters["pool_over_zita"] = zitaCpu / poolCpu;
    state.counters["pool_faults_per_pass"] = (double) poolFaults / (double) state.iterations();
}

void setRate (benchmark::State& state, const char* name, double samplesPerIteration)
{
    state.counters[name] =
        benchmark::Counter (samplesPerIteration * (double) state.iterations(), benchmark::Counter::kIsRate);
}

void ZitaOwnRate (benchmark::State& state)
{
    ZitaPass zita;
    for (auto _ : state)
        zita.run();
    setRate (state, "samples_per_s", (double) poolSamples (mediumPool().wavePool));
}

void PoolResampleStage (benchmark::State& state)
{
    StagePass stage;
    for (auto _ : state)
        stage.run();
    setRate (state, "samples_per_s", (double) poolSamples (mediumPool().wavePool));
}

void PoolConversionRate (benchmark::State& state)
{
    mediumPool();
    const auto threads = (unsigned) state.range (0);
    for (auto _ : state)
    {
        auto conversion = poolPass (threads);
        if (! conversion.ready())
            state.SkipWithError (conversion.error.c_str());
        state.PauseTiming();
        conversion = CPoolConversion(); // the new waves go; the pool stays at its rate
        state.ResumeTiming();
    }
    const double samples = (double) poolSamples (mediumPool().wavePool);
    setRate (state, "samples_per_s", samples);
    setRate (state, "samples_per_s_per_thread", samples / threads);
}

void PoolAgainstZita (benchmark::State& state)
{
    ZitaPass zita;
    StagePass stage;
    const auto threads = (unsigned) state.range (0);
    std::vector<size_t> streamSizes;
    {
        const auto& pool = mediumPool().wavePool;
        CWaveConverter::ConversionWorkspace workspace;
        for (uint32_t i = 0; i < pool.wavesCount; ++i)
        {
            CWaveData converted;
            CWaveConverter::ConvertedCopy (*pool.ReplyWaveData (i), converted, kNewRate, nullptr, workspace);
            streamSizes.push_back (converted.ReplyCompressedDataSizeInBytes() + CWaveData::kStreamPadding);
        }
    }
    double zitaCpu = 0, stageCpu = 0, poolCpu = 0, freshCpu = 0;
    long poolFaults = 0;
    for (auto _ : state)
    {
        zitaCpu += cpuSecondsOf ([&] { zita.run(); });
        stageCpu += cpuSecondsOf ([&] { stage.run(); });
        // The new waves stay while fresh memory is measured, as they stay beside the pool.
        const auto conversion = timedPoolPass (state, threads, poolCpu, poolFaults);
        freshCpu += cpuSecondsOf ([&] { freshMemoryPass (streamSizes); });
    }
    setPoolCounters (state, zitaCpu, poolCpu, poolFaults);
    const double samples = (double) poolSamples (mediumPool().wavePool) * (double) state.iterations();
    state.counters["stage_Msps"] = samples / stageCpu * 1e-6;
    state.counters["stage_over_zita"] = zitaCpu / stageCpu;
    state.counters["fresh_over_zita"] = freshCpu / zitaCpu;
    // Against zita as if it too put its output into new arrays of the new streams' sizes: what
    // any conversion that makes a new pool beside the old one cannot avoid, on both sides.
    state.counters["pool_over_zita_and_fresh"] = (zitaCpu + freshCpu) / poolCpu;
    // What the pass spends besides resampling and its fresh memory: decoding, encoding and
    // the bookkeeping between them.
    state.counters["rest_over_zita"] = (poolCpu - stageCpu - freshCpu) / zitaCpu;
    state.counters["pool_faults_per_pass"] = (double) poolFaults / (double) state.iterations();
}
/** While alive, memory the program frees stays with the process (glibc: no trimming, no
    separate mappings for big arrays), and the thresholds go back to glibc's defaults after. */
class KeptFreedMemory
{
public:
    KeptFreedMemory()
    {
#if defined(__GLIBC__)
        kept = mallopt (M_TRIM_THRESHOLD, std::numeric_limits<int>::max()) == 1
               && mallopt (M_MMAP_THRESHOLD, 32 << 20) == 1;
#endif
    }

    ~KeptFreedMemory()
    {
#if defined(__GLIBC__)
        mallopt (M_TRIM_THRESHOLD, 128 << 10);
        mallopt (M_MMAP_THRESHOLD, 128 << 10);
        malloc_trim (0);
#endif
    }

    bool kept = false;
};

void PoolAgainstZitaWarm (benchmark::State& state)
{
    KeptFreedMemory memory;
    if (! memory.kept)
    {
        state.SkipWithError ("this C library cannot be told to keep freed memory");
        return;
    }
    const auto threads = (unsigned) state.range (0);
    ZitaOnThreads zita (threads);
    // One pass first, not timed: its waves, once dropped, leave the pages the timed passes reuse.
    poolPass (threads);
    double zitaCpu = 0, poolCpu = 0;
    long poolFaults = 0;
    for (auto _ : state)
    {
        zitaCpu += cpuSecondsOf ([&] { zita.run(); });
        timedPoolPass (state, threads, poolCpu, poolFaults);
    }
    setPoolCounters (state, zitaCpu, poolCpu, poolFaults);
}
} // namespace

BENCHMARK (ZitaOwnRate)->UseRealTime()->Unit (benchmark::kMillisecond)->MinTime (3.0);
BENCHMARK (PoolResampleStage)->UseRealTime()->Unit (benchmark::kMillisecond)->MinTime (3.0);
BENCHMARK (PoolConversionRate)->Arg (1)->Arg (2)->UseRealTime()->Unit (benchmark::kMillisecond)->MinTime (3.0);
BENCHMARK (PoolAgainstZita)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond)->MinTime (5.0);
BENCHMARK (PoolAgainstZitaWarm)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond)->MinTime (5.0);
