/*
 * Turns a panel into the core's grid and copies finished volumes back. The expected order is read,
 * then the grid rules complete what was not marked as given, then writeVolumes into the same
 * panel.
 */
#include "PanelGrid.h"

#include "Articulation.h"

#include <algorithm>

CArticulationGrid PanelGrid::read (Articulation& panel, bool keepVolumes, bool keepReleaseTimes)
{
    CArticulationGrid grid;
    // The panel's maxVelo pair becomes the grid's top release bounds and its minVelo pair the
    // bottom ones.
    grid.release.topMin = panel.maxVeloMin;
    grid.release.topMax = panel.maxVeloMax;
    grid.release.bottomMin = panel.minVeloMin;
    grid.release.bottomMax = panel.minVeloMax;

    for (int r = 0; r < panel.rows.size(); ++r)
    {
        auto* row = panel.rows[r];
        // This writes the box's value into the row itself, so the panel changes as well as the
        // grid. A row without a box keeps its stored velocity.
        if (auto* box = panel.velocityBoxes[r])
            row->velocity = box->value;

        CGridRow facts;
        facts.hasVelocity = true;
        facts.velocity = row->velocity;
        // Volumes and release times are copied either way. The flags alone decide whether the
        // rules treat them as given or overwrite them.
        facts.hasVolumes = keepVolumes;
        facts.minVolume = row->minVolume;
        facts.maxVolume = row->maxVolume;
        facts.hasReleaseTimes = keepReleaseTimes;
        facts.minReleaseTime = row->minReleaseTime;
        facts.maxReleaseTime = row->maxReleaseTime;
        for (auto* cell : row->cells)
        {
            // An empty cell (-1) still takes its column as kEmptyWaveIdx. For example, cells 3,
            // -1, 7 give three entries, so the column positions stay aligned.
            const auto waveIdx = cell->waveIndex < 0 ? (unsigned long) kEmptyWaveIdx : (unsigned long) cell->waveIndex;
            facts.cells.push_back ({ waveIdx, cell->level });
        }
        grid.rows.push_back (std::move (facts));
    }
    // The panel's rows all hold the grid's column count of cells.
    grid.columns = grid.ReplyWidestRow();
    return grid;
}

void PanelGrid::writeVolumes (const CArticulationGrid& grid, Articulation& panel)
{
    // Only rows that exist on both sides are written. Extra panel rows or extra grid rows are left
    // untouched.
    const auto count = std::min ((size_t) panel.rows.size(), grid.rows.size());
    for (size_t r = 0; r < count; ++r)
    {
        panel.rows[(int) r]->minVolume = grid.rows[r].minVolume;
        panel.rows[(int) r]->maxVolume = grid.rows[r].maxVolume;
    }
}
