// Compares two ".kci" files as instruments and prints one line per difference, "<kind>: <where>
// <first> | <second>", then "identical" when there was none. Kinds: rate, articulations, names,
// layers, velocities, cells, cell order, sample names, channels, lengths, contents, volumes,
// release times. Articulations and layers are matched by position (the importers order them by
// key and velocity), a layer's cells by their samples (channels, length, name): "cell order"
// tells when those stand at other places. Volumes are compared in dB within 0.01 dB, release
// times within 0.1 % and 0.1 ms, sample values within 2^-23 of full scale (what a 24-bit round
// trip keeps). With `--volume-scale S`, a second file's volume that is the first's gain in dB
// times S (a converter that rescales attenuations) is the kind "volumes (scaled as expected)";
// `--ignore-names` skips articulation and sample names. Exit status 0 identical, 1 different,
// 2 when a file does not load.
//
//   korv_kci_compare [--ignore-names] [--volume-scale S] FIRST.kci SECOND.kci
#include "InstrumentData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace
{
struct Comparison
{
    const CInstrument& a;
    const CInstrument& b;
    double volumeScale = 1.0;
    bool ignoreNames = false;
    int differences = 0;

    void report (const char* kind, const std::string& where, const std::string& first, const std::string& second)
    {
        std::printf ("%s: %s %s | %s\n", kind, where.c_str(), first.c_str(), second.c_str());
        ++differences;
    }

    static std::string text (double value)
    {
        char buffer[40];
        std::snprintf (buffer, sizeof buffer, "%.6g", value);
        return buffer;
    }

    static double decibels (float gain) { return gain > 0.0f ? 20.0 * std::log10 ((double) gain) : -200.0; }

    /** `velocity` is where the layer's volume was read off its velocity line (v / 127 of the
        gain, as the importers make it): only the rest, the gain, is what a scale applies to. */
    void volume (const std::string& where, float first, float second, int velocity)
    {
        // Silence (a zero volume at velocity 0) has no level to scale.
        if (first == 0.0f || second == 0.0f)
        {
            if (first != second)
                report ("volumes", where, text (first), text (second));
            return;
        }
        const double x = decibels (first), y = decibels (second);
        if (std::abs (x - y) <= 0.01)
            return;
        const double line = velocity > 0 ? 20.0 * std::log10 (velocity / 127.0) : 0.0;
        const bool scaled = volumeScale != 1.0 && std::abs ((x - line) * volumeScale + line - y) <= 0.01;
        report (scaled ? "volumes (scaled as expected)" : "volumes", where, text (x) + " dB", text (y) + " dB");
    }

    void release (const std::string& where, float first, float second)
    {
        // 0.1 ms absolute: a converter that writes the shortest release as 1 ms (SF2's is 0.977 ms).
        if (std::abs (first - second) > 0.001 * std::max (std::abs (first), std::abs (second)) + 1e-4)
            report ("release times", where, text (first), text (second));
    }

    void sample (const std::string& where, long first, long second)
    {
        if ((first < 0) != (second < 0))
        {
            report ("cells", where, first < 0 ? "empty" : "full", second < 0 ? "empty" : "full");
            return;
        }
        if (first < 0)
            return;
        const CWaveData* x = a.wavePool.ReplyWaveData ((unsigned long) first);
        const CWaveData* y = b.wavePool.ReplyWaveData ((unsigned long) second);
        if (x == nullptr || y == nullptr)
            return;
        if (! ignoreNames && x->displayName != y->displayName)
            report ("sample names", where, x->displayName, y->displayName);
        if (x->channelsCount != y->channelsCount)
        {
            report ("channels", where, std::to_string (x->channelsCount), std::to_string (y->channelsCount));
            return;
        }
        if (x->ReplySamplesCount() != y->ReplySamplesCount())
        {
            const auto frames = [] (const CWaveData* wave) {
                return std::to_string (wave->ReplySamplesCount() / (uint32_t) std::max (wave->channelsCount, 1));
            };
            report ("lengths", where, frames (x), frames (y));
            return;
        }
        std::vector<float> xs (x->ReplySamplesCount()), ys (y->ReplySamplesCount());
        x->decodeToBuffer (xs.data());
        y->decodeToBuffer (ys.data());
        double largest = 0.0;
        for (size_t i = 0; i < xs.size(); ++i)
            largest = std::max (largest, (double) std::abs (xs[i] - ys[i]));
        if (largest > std::ldexp (1.0, -23))
            report ("contents", where, "largest difference", text (largest));
    }

    /** A layer's cells (sample index, -1 for empty; position) sorted by what their samples are:
        regions that sound together become cells in the order each source lists them. */
    static std::vector<std::pair<long, size_t>> ordered (const CInstrument& instrument, const CInstrumentLayer& layer)
    {
        std::vector<std::pair<long, size_t>> cells;
        for (size_t c = 0; c < layer.multyWaves.size(); ++c)
        {
            const auto index = layer.multyWaves[c].waveIdx;
            cells.push_back ({ index == kEmptyWaveIdx ? -1L : (long) index, c });
        }
        const auto key = [&] (const std::pair<long, size_t>& cell) {
            const CWaveData* wave = cell.first < 0 ? nullptr : instrument.wavePool.ReplyWaveData ((unsigned long) cell.first);
            return wave == nullptr ? std::tuple (0, 0u, std::string())
                                   : std::tuple ((int) wave->channelsCount, wave->ReplySamplesCount(), wave->displayName);
        };
        std::stable_sort (cells.begin(), cells.end(), [&] (const auto& x, const auto& y) { return key (x) < key (y); });
        return cells;
    }

    void compare()
    {
        if (a.sampleRate != b.sampleRate)
            report ("rate", "instrument", std::to_string (a.sampleRate), std::to_string (b.sampleRate));
        if (a.articulations.size() != b.articulations.size())
        {
            report ("articulations", "instrument", std::to_string (a.articulations.size()),
                    std::to_string (b.articulations.size()));
            return;
        }
        for (size_t i = 0; i < a.articulations.size(); ++i)
        {
            const auto& x = a.articulations[i];
            const auto& y = b.articulations[i];
            const std::string where = "articulation " + std::to_string (i);
            if (! ignoreNames && x.name != y.name)
                report ("names", where, x.name, y.name);
            release (where, x.ReplyMinReleaseTime(), y.ReplyMinReleaseTime());
            release (where + " max", x.ReplyMaxReleaseTime(), y.ReplyMaxReleaseTime());
            if (x.layers.size() != y.layers.size())
            {
                report ("layers", where, std::to_string (x.layers.size()), std::to_string (y.layers.size()));
                continue;
            }
            for (size_t l = 0; l < x.layers.size(); ++l)
            {
                const auto& p = x.layers[l];
                const auto& q = y.layers[l];
                const std::string at = where + " layer " + std::to_string (l);
                if (p.minVelocity != q.minVelocity)
                    report ("velocities", at, std::to_string ((int) p.minVelocity), std::to_string ((int) q.minVelocity));
                const int top = l + 1 < x.layers.size() ? (int) x.layers[l + 1].minVelocity : 127;
                volume (at + " min", p.minVolume, q.minVolume, (int) p.minVelocity);
                volume (at + " max", p.maxVolume, q.maxVolume, top);
                release (at + " min", p.minReleaseTime, q.minReleaseTime);
                release (at + " max", p.maxReleaseTime, q.maxReleaseTime);
                if (p.multyWaves.size() != q.multyWaves.size())
                {
                    report ("cells", at, std::to_string (p.multyWaves.size()), std::to_string (q.multyWaves.size()));
                    continue;
                }
                const auto first = ordered (a, p), second = ordered (b, q);
                for (size_t c = 0; c < first.size(); ++c)
                    if (first[c].second != second[c].second)
                    {
                        report ("cell order", at, "cell " + std::to_string (first[c].second),
                                "cell " + std::to_string (second[c].second));
                        break;
                    }
                for (size_t c = 0; c < first.size(); ++c)
                    sample (at + " cell " + std::to_string (first[c].second), first[c].first, second[c].first);
            }
        }
    }
};
} // namespace

int main (int argc, char** argv)
{
    double scale = 1.0;
    bool ignoreNames = false;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--volume-scale") == 0 && i + 1 < argc)
            scale = std::atof (argv[++i]);
        else if (std::strcmp (argv[i], "--ignore-names") == 0)
            ignoreNames = true;
        else
            files.push_back (argv[i]);
    }
    if (files.size() != 2)
    {
        std::fprintf (stderr, "usage: korv_kci_compare [--ignore-names] [--volume-scale S] FIRST.kci SECOND.kci\n");
        return 2;
    }
    CInstrument first (44100), second (44100);
    for (auto [instrument, path] : { std::pair { &first, files[0] }, std::pair { &second, files[1] } })
        if (! instrument->LoadCompressedInstrument (path))
        {
            std::printf ("not loaded: %s\n", path);
            return 2;
        }
    Comparison comparison { first, second, scale, ignoreNames };
    comparison.compare();
    if (comparison.differences == 0)
        std::printf ("identical\n");
    return comparison.differences == 0 ? 0 : 1;
}
