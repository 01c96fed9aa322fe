// `kcitool pack` of a 1 GB folder of 24-bit stereo WAVs against `cp -r` of the same folder,
// and its dry run; each a whole process, timed from the page cache, with its peak resident set.
//
// The folder is made once, in a child process, as korv-bench-pack-1g/ in the temporary folder,
// and kept there for later runs (delete it to make it again); with less than 4 GB free the
// benchmark skips. 256 files of 4 MB of audio (15.8 s at 44100 Hz: under the 20 s a pack
// reads of a file) in 8 articulations of 8 layers of 4 cells: four articulations by layer and
// round-robin markers, four whose layers are ordered by level (the dry run measures those).
// The audio is noise under a decay, louder from layer to layer: blocks of many widths.
//
// Each iteration copies the folder with `cp -r` (and again followed by an fsync of each copy,
// since a pack's file is on the disk when it ends), packs it and dry-runs it; the counters give
// the fastest of each (the machine may be shared: the least disturbed run is the one to
// compare), their ratios, and the largest peak resident set of a pack, which must stay within
// 256 MB whatever the folder's size: a pack above it is reported as an error.
// bench/pack-compare.sh adds `flac` on the same folder and gives min and median of repeats.
#include "ChildProcess.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <juce_core/juce_core.h>
#include <vector>

namespace
{
constexpr int kArticulations = 8;
constexpr int kLayers = 8;
constexpr int kCells = 4;
constexpr uint32_t kFrames = 4 * 1024 * 1024 / 6; // 4 MB of 24-bit stereo frames
constexpr uint32_t kRate = 44100;
constexpr double kPeakLimitMB = 256.0;

juce::File packFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("korv-bench-pack-1g");
}

/** Written last: a folder without it was not finished and is made again. */
juce::File completeMark()
{
    return packFolder().getChildFile (".complete");
}

void putLittleEndian (std::vector<unsigned char>& bytes, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes.push_back ((unsigned char)(value >> (8 * i)));
}

/** A 24-bit stereo WAV of decaying noise at `amplitude`. */
bool writeWav (const juce::File& file, uint64_t seed, double amplitude)
{
    const uint32_t dataBytes = kFrames * 6;
    std::vector<unsigned char> bytes;
    bytes.reserve (44 + dataBytes);
    for (const char c : std::string ("RIFF"))
        bytes.push_back ((unsigned char)c);
    putLittleEndian (bytes, 36 + dataBytes, 4);
    for (const char c : std::string ("WAVEfmt "))
        bytes.push_back ((unsigned char)c);
    putLittleEndian (bytes, 16, 4);
    putLittleEndian (bytes, 1, 2); // PCM
    putLittleEndian (bytes, 2, 2);
    putLittleEndian (bytes, kRate, 4);
    putLittleEndian (bytes, kRate * 6, 4);
    putLittleEndian (bytes, 6, 2);
    putLittleEndian (bytes, 24, 2);
    for (const char c : std::string ("data"))
        bytes.push_back ((unsigned char)c);
    putLittleEndian (bytes, dataBytes, 4);

    // A decay to a tenth over the file's length, from the file's amplitude.
    const double decay = std::pow (0.1, 1.0 / kFrames);
    double envelope = amplitude * 8388607.0;
    for (uint32_t frame = 0; frame < kFrames; ++frame, envelope *= decay)
        for (int channel = 0; channel < 2; ++channel)
        {
            seed ^= seed << 13;
            seed ^= seed >> 7;
            seed ^= seed << 17;
            const double unit = (double)(seed >> 11) / 9007199254740992.0 * 2.0 - 1.0;
            putLittleEndian (bytes, (uint32_t)(int32_t)std::lround (unit * envelope), 3);
        }
    return file.replaceWithData (bytes.data(), bytes.size());
}

bool makeFolder()
{
    const auto folder = packFolder();
    folder.deleteRecursively();
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    for (int a = 0; a < kArticulations; ++a)
    {
        const auto articulation = folder.getChildFile ("Articulation" + juce::String (a));
        if (!articulation.createDirectory())
            return false;
        const bool byMarker = a % 2 == 0;
        for (int layer = 1; layer <= kLayers; ++layer)
            for (int cell = 1; cell <= kCells; ++cell)
            {
                // By marker: Hit_v3_rr2; by level: stems "hita" to "hith", cells hitc_2.
                const auto name =
                    byMarker ? "Hit_v" + juce::String (layer) + "_rr" + juce::String (cell)
                             : "hit" + juce::String::charToString ((juce::juce_wchar) ('a' + (layer * 5) % kLayers)) +
                                   "_" + juce::String (cell);
                const double amplitude = 0.1 + 0.85 * layer / kLayers;
                if (!writeWav (articulation.getChildFile (name + ".wav"), seed++, amplitude))
                    return false;
            }
    }
    return completeMark().create().wasOk();
}

/** The folder, made if missing; false with `why` when it cannot be. */
bool haveFolder (std::string& why)
{
    if (completeMark().existsAsFile())
        return true;
#if KORV_BENCH_FORK
    const auto parent = packFolder().getParentDirectory();
    if (parent.getBytesFreeOnVolume() < 4ll * 1024 * 1024 * 1024)
    {
        why = "less than 4 GB free in " + parent.getFullPathName().toStdString();
        return false;
    }
    double wall = 0;
    long peak = 0;
    if (!ChildProcess::run ([] { return makeFolder(); }, wall, peak))
    {
        why = "the 1 GB folder could not be written";
        return false;
    }
    return true;
#else
    why = "needs fork()";
    return false;
#endif
}

int64_t folderBytes()
{
    int64_t bytes = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (packFolder(), true, "*.wav", juce::File::findFiles))
        bytes += entry.getFileSize();
    return bytes;
}

void PackAgainstCp (benchmark::State& state)
{
#if KORV_BENCH_FORK
    std::string why;
    if (!haveFolder (why))
    {
        state.SkipWithError (why.c_str());
        return;
    }
    const auto folder = packFolder().getFullPathName().toStdString();
    const auto copy = packFolder().getSiblingFile ("korv-bench-pack-1g-copy");
    const auto packed = packFolder().getSiblingFile ("korv-bench-pack-1g.kci");
    const std::string tool = KORV_KCITOOL_PATH;
    const std::vector<std::string> cp = {"cp", "-r", folder, copy.getFullPathName().toStdString()};
    const std::vector<std::string> pack = {tool,     "pack", folder, "-o", packed.getFullPathName().toStdString(), "--force",
                                           "--quiet"};
    const std::vector<std::string> dryRun = {tool, "pack", folder, "--dry-run", "--quiet"};
    // A pack puts its file on the disk before it replaces anything; cp does not. The same copy
    // followed by an fsync of every copied file is the like-for-like figure.
    const std::vector<std::string> cpSynced = {
        "sh", "-c", "cp -r \"$0\" \"$1\" && find \"$1\" -type f -exec sync {} +", folder,
        copy.getFullPathName().toStdString()};

    double wall = 0;
    long peak = 0;
    // Into the page cache, as a pack read just before would leave it.
    copy.deleteRecursively();
    ChildProcess::exec (cp, wall, peak);
    double cpBest = 1e9, cpSyncedBest = 1e9, packBest = 1e9, dryBest = 1e9;
    long packPeak = 0, dryPeak = 0;
    for (auto _ : state)
    {
        copy.deleteRecursively();
        if (!ChildProcess::exec (cp, wall, peak))
            state.SkipWithError ("cp -r failed");
        cpBest = std::min (cpBest, wall);
        copy.deleteRecursively();
        if (!ChildProcess::exec (cpSynced, wall, peak))
            state.SkipWithError ("cp -r with sync failed");
        cpSyncedBest = std::min (cpSyncedBest, wall);
        // As the copy's, the earlier pack's file goes before the clock starts: freeing a
        // gigabyte file is the file system's cost, not the pack's.
        packed.deleteFile();
        if (!ChildProcess::exec (pack, wall, peak))
            state.SkipWithError ("pack failed");
        packBest = std::min (packBest, wall);
        packPeak = std::max (packPeak, peak);
        state.SetIterationTime (wall);
        if (!ChildProcess::exec (dryRun, wall, peak))
            state.SkipWithError ("pack --dry-run failed");
        dryBest = std::min (dryBest, wall);
        dryPeak = std::max (dryPeak, peak);
    }
    copy.deleteRecursively();
    const double packedMB = (double)packed.getSize() / (1024.0 * 1024.0);
    packed.deleteFile();
    state.counters["cp_ms"] = cpBest * 1000.0;
    state.counters["pack_ms"] = packBest * 1000.0;
    state.counters["dry_run_ms"] = dryBest * 1000.0;
    state.counters["cp_sync_ms"] = cpSyncedBest * 1000.0;
    state.counters["pack_over_cp"] = packBest / cpBest;
    state.counters["pack_over_cp_sync"] = packBest / cpSyncedBest;
    state.counters["pack_over_dry_run"] = packBest / dryBest;
    state.counters["pack_peak_rss_MB"] = (double)packPeak / 1024.0;
    state.counters["dry_run_peak_rss_MB"] = (double)dryPeak / 1024.0;
    state.counters["folder_MB"] = (double)folderBytes() / (1024.0 * 1024.0);
    state.counters["kci_MB"] = packedMB;
    if ((double)packPeak / 1024.0 > kPeakLimitMB)
        state.SkipWithError ("a pack's peak resident set is above 256 MB");
#else
    state.SkipWithError ("needs fork()");
#endif
}
} // namespace

BENCHMARK (PackAgainstCp)->Iterations (3)->UseManualTime()->Unit (benchmark::kMillisecond);
