// Saving and opening a large ".kci" file against copying the same file.
//
// The instrument is made here: 300 stereo samples adopting streams of loud 24-bit blocks
// (random content, valid block headers), together about N MB, N being the argument
// (64 for a quick look, 1024 for the real size). Files live in a temporary folder and are
// deleted afterwards. Goals: save and load each within 2x the copy; the load's peak
// memory within 1.1x the file size plus a constant.
//
// Peak memory: on Linux the kernel's high-water mark of the resident set is reset just
// before each load (/proc/self/clear_refs, "5") after glibc has given its free memory back
// (malloc_trim), and read after it; the counter peak_over_file is
// (high-water mark - resident set before the load) / file size, the worst of all iterations.
#include "InstrumentData.h"
#include "LoudWave.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#if defined(__linux__)
  #include <fstream>
  #include <string>
#endif
#if defined(__GLIBC__)
  #include <malloc.h>
#endif

namespace
{

/** The instrument of one size, its saved file and a folder for the outputs. */
struct BigInstrument
{
    juce::File folder;
    juce::File saved;
    CInstrument instrument { 44100 };
    int64_t fileBytes = 0;

    explicit BigInstrument (int megabytes)
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("korv-bench-kci", "");
        folder.createDirectory();
        LoudWave::fillInstrument (instrument, megabytes);
        saved = folder.getChildFile ("big.kci");
        instrument.ConvertInstrument (saved.getFullPathName().toRawUTF8());
        fileBytes = saved.getSize();
    }
    ~BigInstrument() { folder.deleteRecursively(); }
};

BigInstrument& bigInstrument (int megabytes)
{
    static std::map<int, std::unique_ptr<BigInstrument>> made;
    auto& slot = made[megabytes];
    if (slot == nullptr)
        slot = std::make_unique<BigInstrument> (megabytes);
    return *slot;
}

bool copyFile (const juce::File& from, const juce::File& to, bool toDisk)
{
    juce::FileInputStream in (from);
    juce::FileOutputStream out (to, 1 << 20);
    if (in.failedToOpen() || out.failedToOpen())
        return false;
    juce::HeapBlock<char> buffer (1 << 20);
    for (;;)
    {
        const int got = in.read (buffer, 1 << 20);
        if (got <= 0)
            break;
        if (! out.write (buffer, (size_t) got))
            return false;
    }
    if (toDisk)
        out.flush(); // also fsync, as the save does
    return out.getStatus().wasOk();
}

void report (benchmark::State& state, const BigInstrument& big)
{
    state.SetBytesProcessed ((int64_t) state.iterations() * big.fileBytes);
    state.counters["file_MB"] = (double) big.fileBytes / (1024.0 * 1024.0);
}

void KciCopyFile (benchmark::State& state)
{
    auto& big = bigInstrument ((int) state.range (0));
    const auto copy = big.folder.getChildFile ("copy.kci");
    const bool toDisk = state.range (1) != 0;
    for (auto _ : state)
    {
        if (! copyFile (big.saved, copy, toDisk))
            state.SkipWithError ("copy failed");
        state.PauseTiming();
        copy.deleteFile();
        state.ResumeTiming();
    }
    report (state, big);
}

void KciConvertInstrument (benchmark::State& state)
{
    auto& big = bigInstrument ((int) state.range (0));
    const auto out = big.folder.getChildFile ("out.kci");
    for (auto _ : state)
    {
        if (! big.instrument.ConvertInstrument (out.getFullPathName().toRawUTF8()))
            state.SkipWithError ("save failed");
        state.PauseTiming();
        if (out.getSize() != big.fileBytes)
            state.SkipWithError ("saved file differs in size");
        out.deleteFile();
        state.ResumeTiming();
    }
    report (state, big);
}

#if defined(__linux__)
long statusKilobytes (const char* key)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind (key, 0) == 0)
            return std::stol (line.substr (std::strlen (key)));
    return -1;
}

/** Current resident set in kB, after the high-water mark has been brought down to it. */
long resetPeakResidentSet()
{
  #if defined(__GLIBC__)
    malloc_trim (0);
  #endif
    std::ofstream ("/proc/self/clear_refs") << "5";
    return statusKilobytes ("VmRSS:");
}

long peakResidentSet()
{
    return statusKilobytes ("VmHWM:");
}
#else
long resetPeakResidentSet() { return -1; }
long peakResidentSet() { return -1; }
#endif

/** The floor of any loader that keeps the samples in memory: the file read into fresh
    blocks of the waves' sizes, with nothing parsed. Where first touching fresh memory is
    dear (page faults in a virtual machine), this, not the copy, is what a load costs. */
void KciReadIntoFreshMemory (benchmark::State& state)
{
    auto& big = bigInstrument ((int) state.range (0));
    const size_t perWave = (size_t) big.fileBytes / LoudWave::kSampleCount;
    for (auto _ : state)
    {
        // Fresh memory, as for the load.
        state.PauseTiming();
        resetPeakResidentSet();
        state.ResumeTiming();
        juce::FileInputStream in (big.saved);
        std::vector<std::unique_ptr<char[]>> blocks;
        for (int64_t left = big.fileBytes; left > 0;)
        {
            const size_t size = (size_t) std::min<int64_t> (left, (int64_t) perWave);
            blocks.emplace_back (new char[size]);
            if (in.read (blocks.back().get(), (int) size) != (int) size)
                state.SkipWithError ("read failed");
            left -= (int64_t) size;
        }
        state.PauseTiming();
        blocks.clear();
        state.ResumeTiming();
    }
    report (state, big);
}

void KciLoadCompressedInstrument (benchmark::State& state)
{
    auto& big = bigInstrument ((int) state.range (0));
    const auto path = big.saved.getFullPathName();
    double worstPeakOverFile = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const long before = resetPeakResidentSet();
        auto loaded = std::make_unique<CInstrument> (44100);
        state.ResumeTiming();

        if (! loaded->LoadCompressedInstrument (path.toRawUTF8()) || loaded->wavePool.wavesCount != LoudWave::kSampleCount)
            state.SkipWithError ("load failed");

        state.PauseTiming();
        const long peak = peakResidentSet();
        if (before >= 0 && peak >= before)
            worstPeakOverFile = std::max (worstPeakOverFile, (double) (peak - before) * 1024.0 / (double) big.fileBytes);
        loaded.reset();
        state.ResumeTiming();
    }
    report (state, big);
    state.counters["peak_over_file"] = worstPeakOverFile;
}
} // namespace

// Argument: size in MB (64 or 1024); for the copy also 0 = to the page cache, 1 = to the disk.
BENCHMARK (KciCopyFile)->ArgsProduct ({ { 64, 1024 }, { 0, 1 } })->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (KciConvertInstrument)->Arg (64)->Arg (1024)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (KciReadIntoFreshMemory)->Arg (64)->Arg (1024)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (KciLoadCompressedInstrument)->Arg (64)->Arg (1024)->Unit (benchmark::kMillisecond)->MinTime (2.0);
