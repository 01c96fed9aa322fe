#include "ArticulationGrid.h"

#include "LayerMath.h"

size_t CArticulationGrid::ReplyWidestRow() const
{
    size_t widest = 0;
    for (const auto& row : rows)
        widest = row.cells.size() > widest ? row.cells.size() : widest;
    return widest;
}

float CArticulationGrid::MeanLevel (const std::vector<CGridCell>& cells, size_t columns)
{
    // Every cell of the row counts, an empty one with level 0, so that a row with a gap is
    // softer than a full one of the same samples.
    float sum = 0.0f;
    for (const auto& cell : cells)
        sum += cell.level;
    return columns == 0 ? 0.0f : sum / (float) columns;
}

void CArticulationGrid::Complete()
{
    const size_t n = rows.size();
    const auto autoVelocities = CLayerMath::AutoVelocities ((int) n);
    std::vector<float> levels (n), velocities (n);
    for (size_t r = 0; r < n; ++r)
    {
        auto& row = rows[r];
        if (! row.hasVelocity)
            row.velocity = (float) autoVelocities[r];
        velocities[r] = row.velocity;
        levels[r] = MeanLevel (row.cells, columns);
    }

    std::vector<float> minVolumes, maxVolumes;
    CLayerMath::VolumesFromLevels (levels, velocities, minVolumes, maxVolumes);
    for (size_t r = 0; r < n; ++r)
    {
        auto& row = rows[r];
        if (! row.hasVolumes)
        {
            row.minVolume = minVolumes[r];
            row.maxVolume = maxVolumes[r];
        }
        if (! row.hasReleaseTimes)
        {
            const unsigned long layer = (unsigned long) (n - 1 - r);
            row.minReleaseTime = CLayerMath::ReleaseTimeForLayer (layer, n, release.bottomMin, release.topMin);
            row.maxReleaseTime = CLayerMath::ReleaseTimeForLayer (layer, n, release.bottomMax, release.topMax);
        }
    }
}

void CArticulationGrid::FillArticulation (CInstrumentArticulation& articulation) const
{
    articulation.SetMinReleaseTime (release.topMin);
    articulation.SetMaxReleaseTime (release.topMax);

    const size_t n = rows.size();
    for (size_t j = 0; j < n; ++j)
    {
        const auto& row = rows[n - 1 - j];
        const auto layer = (unsigned long) j;
        articulation.SetLayerVelocity (layer, (int) row.velocity);
        articulation.SetLayerMinVolume (layer, row.minVolume);
        articulation.SetLayerMaxVolume (layer, row.maxVolume);
        articulation.SetMinReleaseTimeForLayer (layer, row.minReleaseTime);
        articulation.SetMaxReleaseTimeForLayer (layer, row.maxReleaseTime);
        // Every cell gets its slot, an empty one too, so the grid reopens with the columns it
        // had rather than only up to the last filled cell.
        for (size_t k = 0; k < row.cells.size(); ++k)
            articulation.AddWaveIdx (row.cells[k].waveIdx, layer, (unsigned long) k, 0);
    }
}

int CArticulationGrid::SpanTopVelocity (const CInstrumentArticulation& articulation, unsigned long layer)
{
    if (layer + 1 >= articulation.layers.size())
        return (int) CLayerMath::kMaxVelocity;
    return articulation.layers[layer + 1].minVelocity;
}
