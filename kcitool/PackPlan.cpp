/*
 * Builds a pack's sample list before any audio is read. Each distinct path gets one index: first
 * the mapping's sample list, then the cells in articulation, layer and cell order. Every non-empty
 * cell records that index in waveIdx. waveNumbers later numbers only the used samples in that same
 * order. setLevels copies levels into the cells by sample index, so it is called once the samples
 * have been read.
 */
#include "PackPlan.h"

#include <unordered_map>

PackPlan::PackPlan (CSampleMapping& mapping)
{
    // Paths and names go through char pointers on the pool's way (a name ends at a NUL there).
    std::unordered_map<std::string, size_t> byPath;
    // A path seen before keeps its first index and its first `listed` flag. A new path gets
    // samples.size() and is appended, so an index is always its position: paths a, b, a give 0, 1,
    // 0.
    const auto indexOf = [&] (const std::string& file, bool listed)
    {
        const auto found = byPath.emplace (std::string (file.c_str()), samples.size());
        if (found.second)
        {
            samples.emplace_back();
            samples.back().file = file.c_str();
            samples.back().listed = listed;
        }
        return found.first->second;
    };

    // The listed samples are indexed first so that they lead the pool's order; a cell naming the
    // same file overwrites the display name below.
    for (const auto& sample : mapping.samples)
        samples[indexOf (sample.file, true)].displayName = sample.displayName.c_str();

    for (auto& articulation : mapping.articulations)
    {
        cells.emplace_back();
        for (auto& layer : articulation.layers)
        {
            cells.back().emplace_back();
            for (auto& cell : layer.cells)
            {
                CGridCell gridCell;
                if (!cell.file.empty())
                {
                    const size_t index = indexOf (cell.file, false);
                    // nameCell fills an empty display name before it is read, and the last cell
                    // naming a file sets the sample's name.
                    InstrumentBuilder::nameCell (cell);
                    auto& sample = samples[index];
                    sample.displayName = cell.displayName.c_str();
                    sample.used = true;
                    // Sticky: once any level-ordered articulation uses the sample, it stays
                    // needed.
                    sample.levelNeeded = sample.levelNeeded || articulation.orderByLevel;
                    gridCell.waveIdx = index;
                }
                cells.back().back().push_back (gridCell);
            }
        }
    }
}

uint32_t PackPlan::usedCount() const
{
    uint32_t count = 0;
    for (const auto& sample : samples)
        count += sample.used ? 1u : 0u;
    return count;
}

std::vector<uint32_t> PackPlan::waveNumbers() const
{
    // Used flags false, true, true give kEmptyWaveIdx, 0, 1.
    std::vector<uint32_t> numbers (samples.size(), kEmptyWaveIdx);
    uint32_t next = 0;
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i].used)
            numbers[i] = next++;
    return numbers;
}

void PackPlan::setLevels (const std::vector<float>& levels)
{
    for (auto& articulation : cells)
        for (auto& layer : articulation)
            for (auto& cell : layer)
                if (cell.waveIdx < levels.size())
                    cell.level = levels[cell.waveIdx];
}

std::string PackPlan::problemFor (size_t sample, const std::string& reason) const
{
    const auto& s = samples[sample];
    std::string problem = "cannot read the sample '" + s.file + "'";
    // The reason is added only for samples that were not on the mapping's sample list.
    if (!s.listed && !reason.empty())
        problem += ": " + reason;
    return problem;
}
