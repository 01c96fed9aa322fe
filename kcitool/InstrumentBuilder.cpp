#include "InstrumentBuilder.h"

#include "InstrumentData.h"
#include "LayerMath.h"
#include "ToolOutput.h"
#include "WaveLevel.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <map>

namespace
{
/** Pool index and level of every cell, in the mapping's order. */
struct CellSample
{
    unsigned long index = kEmptyWaveIdx;
    float level = 0.0f;
};

using LayerSamples = std::vector<CellSample>;

float meanLevel (const LayerSamples& cells, size_t columns)
{
    // As in the editor's grid, every cell of the row counts, an empty one with level 0.
    float sum = 0.0f;
    for (const auto& cell : cells)
        sum += cell.level;
    return columns == 0 ? 0.0f : sum / (float) columns;
}

void fillArticulation (MappedArticulation& mapped, std::vector<LayerSamples>& samples, const ReleaseValues& release,
                       CInstrumentArticulation& articulation)
{
    size_t columns = 0;
    for (const auto& layer : mapped.layers)
        columns = std::max (columns, layer.cells.size());

    if (mapped.orderByLevel)
    {
        std::vector<size_t> order (mapped.layers.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort (order.begin(), order.end(), [&] (size_t a, size_t b) {
            return meanLevel (samples[a], columns) < meanLevel (samples[b], columns);
        });
        std::vector<MappedLayer> layers;
        std::vector<LayerSamples> sorted;
        for (const size_t i : order)
        {
            layers.push_back (mapped.layers[i]);
            sorted.push_back (samples[i]);
        }
        mapped.layers = std::move (layers);
        samples = std::move (sorted);
    }

    const size_t n = mapped.layers.size();
    // Rows top first, as the editor's grid holds them: row r is layer n - 1 - r.
    const auto autoVelocities = CLayerMath::AutoVelocities ((int) n);
    std::vector<float> velocities (n), levels (n);
    for (size_t r = 0; r < n; ++r)
    {
        auto& layer = mapped.layers[n - 1 - r];
        if (! layer.hasVelocity)
            layer.velocity = autoVelocities[r];
        velocities[r] = (float) layer.velocity;
        levels[r] = meanLevel (samples[n - 1 - r], columns);
    }
    std::vector<float> minVolumes, maxVolumes;
    CLayerMath::VolumesFromLevels (levels, velocities, minVolumes, maxVolumes);

    articulation.name = mapped.name;
    if (! mapped.hasReleaseTimes)
    {
        mapped.minReleaseTime = release.topMin;
        mapped.maxReleaseTime = release.topMax;
    }
    articulation.SetMinReleaseTime (mapped.minReleaseTime);
    articulation.SetMaxReleaseTime (mapped.maxReleaseTime);

    for (size_t j = 0; j < n; ++j)
    {
        auto& layer = mapped.layers[j];
        if (! layer.hasVolumes)
        {
            layer.minVolume = minVolumes[n - 1 - j];
            layer.maxVolume = maxVolumes[n - 1 - j];
        }
        if (! layer.hasReleaseTimes)
        {
            layer.minReleaseTime = CLayerMath::ReleaseTimeForLayer (j, n, release.bottomMin, release.topMin);
            layer.maxReleaseTime = CLayerMath::ReleaseTimeForLayer (j, n, release.bottomMax, release.topMax);
        }
        articulation.SetLayerVelocity (j, layer.velocity);
        articulation.SetLayerMinVolume (j, layer.minVolume);
        articulation.SetLayerMaxVolume (j, layer.maxVolume);
        articulation.SetMinReleaseTimeForLayer (j, layer.minReleaseTime);
        articulation.SetMaxReleaseTimeForLayer (j, layer.maxReleaseTime);
        for (size_t k = 0; k < samples[j].size(); ++k)
            if (samples[j][k].index != kEmptyWaveIdx)
                articulation.AddWaveIdx (samples[j][k].index, j, k, 0);
    }
}
} // namespace

bool InstrumentBuilder::build (ToolMapping& mapping, const ReleaseValues& release, CInstrument& instrument,
                               ToolOutput& output, std::string& problem)
{
    // With a sample list, the cells only find those samples again: the list is the work.
    const bool preloaded = ! mapping.samples.empty();
    const size_t total = preloaded ? mapping.samples.size() : mapping.fileCount();
    size_t done = 0;
    std::map<unsigned long, float> levels; // by pool index: a sample used twice is measured once

    for (auto& sample : mapping.samples)
    {
        unsigned long index = 0;
        if (! instrument.loadWaveToPool (sample.file.c_str(), index))
        {
            problem = "cannot read the sample '" + sample.file + "'";
            return false;
        }
        instrument.wavePool.SetDisplayName (index, sample.displayName.c_str());
        output.progress ("reading samples", ++done, total);
    }

    std::vector<std::vector<LayerSamples>> samples;
    for (auto& articulation : mapping.articulations)
    {
        samples.emplace_back();
        for (auto& layer : articulation.layers)
        {
            samples.back().emplace_back();
            for (auto& cell : layer.cells)
            {
                CellSample sample;
                if (! cell.file.empty())
                {
                    unsigned long index = 0;
                    if (! instrument.loadWaveToPool (cell.file.c_str(), index))
                    {
                        problem = "cannot read the sample '" + cell.file + "'";
                        if (! instrument.lastError.empty())
                            problem += ": " + instrument.lastError;
                        return false;
                    }
                    if (cell.displayName.empty())
                        cell.displayName = juce::File (juce::String::fromUTF8 (cell.file.c_str()))
                                               .getFileNameWithoutExtension()
                                               .toStdString();
                    instrument.wavePool.SetDisplayName (index, cell.displayName.c_str());
                    sample.index = index;
                    const auto known = levels.find (index);
                    sample.level = known != levels.end() ? known->second
                                                         : (levels[index] = CWaveLevel::Measure (
                                                                *instrument.wavePool.ReplyWaveData (index)));
                    if (! preloaded)
                        output.progress ("reading samples", ++done, total);
                }
                samples.back().back().push_back (sample);
            }
        }
    }

    instrument.articulations.resize (mapping.articulations.size());
    for (size_t a = 0; a < mapping.articulations.size(); ++a)
        fillArticulation (mapping.articulations[a], samples[a], release, instrument.articulations[a]);
    return true;
}

unsigned int InstrumentBuilder::firstFileRate (const ToolMapping& mapping)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (const auto& articulation : mapping.articulations)
        for (const auto& layer : articulation.layers)
            for (const auto& cell : layer.cells)
                if (! cell.file.empty())
                {
                    std::unique_ptr<juce::AudioFormatReader> reader (
                        formats.createReaderFor (juce::File (juce::String::fromUTF8 (cell.file.c_str()))));
                    if (reader != nullptr && reader->sampleRate >= 1.0 && reader->sampleRate <= 384000.0)
                        return (unsigned int) reader->sampleRate;
                }
    return 44100;
}
