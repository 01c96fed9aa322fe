/*
 * Turns a sample mapping into instrument articulations. build loads any listed samples into the
 * pool, reads each cell's file, measures every pooled sample's level once, and collects the cells
 * per articulation and per layer. arrange then gives each articulation its cells. fillArticulation
 * orders the layers, lays them into a grid top row first, lets the grid complete what is missing
 * and copies the completed values back into the mapping. A missing file leaves its cell empty with
 * a warning; an unreadable one stops the build.
 */
#include "InstrumentBuilder.h"

#include "ArticulationGrid.h"
#include "CellSampleReader.h"
#include "InstrumentData.h"
#include "LayerOrder.h"
#include "ToolOutput.h"
#include "WaveLevel.h"

#include <algorithm>
#include <juce_audio_formats/juce_audio_formats.h>
#include <map>
#include <set>

namespace
{
using LayerSamples = InstrumentBuilder::LayerCells;

void fillArticulation (MappedArticulation& mapped, std::vector<LayerSamples>& samples, const CReleaseValues& release,
                       CInstrumentArticulation& articulation)
{
    // The grid's width is taken from the longest layer's cell count, empty cells included, before
    // any reordering.
    size_t columns = 0;
    for (const auto& layer : mapped.layers)
        columns = std::max (columns, layer.cells.size());

    // Layers and their sample rows are passed together so they stay index-aligned; the loops below
    // rely on samples[i] belonging to mapped.layers[i].
    CLayerOrder::Apply (mapped, samples);

    // Rows top first, as the editor's grid holds them: row r is layer n - 1 - r.
    const size_t n = mapped.layers.size();
    CArticulationGrid grid;
    grid.columns = columns;
    grid.release = release;
    // With n = 3, rows 0, 1 and 2 take layers 2, 1 and 0.
    for (size_t r = 0; r < n; ++r)
    {
        const auto& layer = mapped.layers[n - 1 - r];
        CGridRow row;
        row.cells = samples[n - 1 - r];
        // A mapping's empty cell at the end of a layer names no sample: the layer ends before it.
        while (! row.cells.empty() && row.cells.back().waveIdx == kEmptyWaveIdx)
            row.cells.pop_back();
        row.hasVelocity = layer.hasVelocity;
        row.velocity = (float) layer.velocity;
        row.hasVolumes = layer.hasVolumes;
        row.minVolume = layer.minVolume;
        row.maxVolume = layer.maxVolume;
        row.hasReleaseTimes = layer.hasReleaseTimes;
        row.minReleaseTime = layer.minReleaseTime;
        row.maxReleaseTime = layer.maxReleaseTime;
        grid.rows.push_back (std::move (row));
    }
    // Complete runs before FillArticulation, so the articulation receives the grid's completed
    // values, which the loop below also copies back.
    grid.Complete();
    grid.FillArticulation (articulation);

    // The mapping shows what was built (the dry run prints it).
    for (size_t r = 0; r < n; ++r)
    {
        const auto& row = grid.rows[r];
        auto& layer = mapped.layers[n - 1 - r];
        layer.velocity = (int) row.velocity;
        layer.minVolume = row.minVolume;
        layer.maxVolume = row.maxVolume;
        layer.minReleaseTime = row.minReleaseTime;
        layer.maxReleaseTime = row.maxReleaseTime;
    }

    articulation.name = mapped.name;
    // An articulation without its own release times takes the preset's top values, and these are
    // written back to the mapping too.
    if (! mapped.hasReleaseTimes)
    {
        mapped.minReleaseTime = release.topMin;
        mapped.maxReleaseTime = release.topMax;
    }
    articulation.SetMinReleaseTime (mapped.minReleaseTime);
    articulation.SetMaxReleaseTime (mapped.maxReleaseTime);
}
} // namespace

bool InstrumentBuilder::build (CSampleMapping& mapping, const CReleaseValues& release, CInstrument& instrument,
                               ToolOutput& output, std::string& problem)
{
    // With a sample list, the cells only find those samples again: the list is the work.
    const bool preloaded = ! mapping.samples.empty();
    // Progress counts the listed samples when there is a list, otherwise the mapping's files,
    // matching the two places progress is reported.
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

    // A missing file leaves its cell empty, as a kit player leaves it silent; the user is told.
    CellSampleReader reader (instrument);
    size_t missing = 0, found = 0;
    std::set<std::string> warned;
    std::vector<std::vector<LayerSamples>> samples;
    for (auto& articulation : mapping.articulations)
    {
        samples.emplace_back();
        for (auto& layer : articulation.layers)
        {
            samples.back().emplace_back();
            for (auto& cell : layer.cells)
            {
                CGridCell sample;
                unsigned long index = 0;
                // A cell with no file counts as missing without a read, but it neither warns nor
                // adds to `missing`.
                const auto result = cell.file.empty() ? CellSampleReader::Result::missing
                                                      : reader.read (cell, index, problem);
                if (result == CellSampleReader::Result::failed)
                    return false;
                if (result == CellSampleReader::Result::missing && ! cell.file.empty())
                {
                    reader.warnings.push_back ("the sample '" + cell.file
                                               + "' does not exist: its cells are left empty");
                    ++missing;
                }
                // Each once, however many cells name the same file.
                for (const auto& warning : reader.warnings)
                    if (warned.insert (warning).second)
                        output.warning (warning);
                reader.warnings.clear();
                if (result == CellSampleReader::Result::read)
                {
                    nameCell (cell);
                    instrument.wavePool.SetDisplayName (index, cell.displayName.c_str());
                    sample.waveIdx = index;
                    // levels is keyed by pool index, so a second cell on the same pooled sample
                    // reuses the first measurement instead of measuring the wave data again.
                    const auto known = levels.find (index);
                    sample.level = known != levels.end() ? known->second
                                                         : (levels[index] = CWaveLevel::Measure (
                                                                *instrument.wavePool.ReplyWaveData (index)));
                    ++found;
                }
                // Only without a preloaded list does each file cell advance progress; with a list,
                // the samples were already counted against the total.
                if (! preloaded && ! cell.file.empty())
                    output.progress ("reading samples", ++done, total);
                // Every cell, read or not, is pushed so positions match the mapping's cells; a
                // cell that was not read keeps CGridCell's defaults.
                samples.back().back().push_back (sample);
            }
        }
    }
    // The build fails only when every named file was missing; if some were found, the missing ones
    // just stay empty. A mapping whose cells name no file has missing 0 and passes.
    if (found == 0 && missing > 0)
    {
        problem = "none of the " + std::to_string (missing) + " samples named exists";
        return false;
    }
    problem.clear();

    arrange (mapping, samples, release, instrument.articulations);
    return true;
}

void InstrumentBuilder::arrange (CSampleMapping& mapping, std::vector<std::vector<LayerCells>>& cells,
                                 const CReleaseValues& release, std::vector<CInstrumentArticulation>& articulations)
{
    // There is one articulation per mapped one, and index a matches cells[a], so cells must have
    // as many entries as mapping.articulations.
    articulations.resize (mapping.articulations.size());
    for (size_t a = 0; a < mapping.articulations.size(); ++a)
        fillArticulation (mapping.articulations[a], cells[a], release, articulations[a]);
}

void InstrumentBuilder::nameCell (MappedCell& cell)
{
    // A name the mapping gives is kept; otherwise "drums/kick.wav" becomes "kick".
    if (cell.displayName.empty())
        cell.displayName =
            juce::File (juce::String::fromUTF8 (cell.file.c_str())).getFileNameWithoutExtension().toStdString();
}

