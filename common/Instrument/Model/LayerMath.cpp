/*
 * Pure arithmetic for layer values: each function builds its result from its arguments alone, with
 * no shared state.
 */
#include "LayerMath.h"

#include <cmath>

std::vector<int> CLayerMath::AutoVelocities (int rows)
{
    std::vector<int> velocities ((size_t) (rows > 0 ? rows : 0), 0);
    if (rows <= 1)
        return velocities;
    // Integer division: 4 rows give a step of 31 and velocities 93, 62, 31, 0; above 127 rows the
    // step is 0 and every row gets 0.
    const int step = 127 / rows;
    for (int i = 0; i < rows; ++i)
        velocities[(size_t) i] = (rows - 1 - i) * step;
    return velocities;
}

void CLayerMath::VolumesFromLevels (const std::vector<float>& meanLevels, const std::vector<float>& velocities,
                                    std::vector<float>& minVolumes, std::vector<float>& maxVolumes)
{
    const size_t rows = meanLevels.size() < velocities.size() ? meanLevels.size() : velocities.size();
    minVolumes.assign (rows, 0.0f);
    maxVolumes.assign (rows, 0.0f);
    if (rows == 0)
        return;

    const float topLevel = meanLevels[0];
    for (size_t i = 0; i < rows; ++i)
    {
        float gain = 1.0f;
        if (topLevel != 0.0f && meanLevels[i] != 0.0f)
            gain = topLevel / meanLevels[i];
        if (! std::isfinite (gain))
            gain = 1.0f;

        const float lowVelocity = velocities[i];
        const float highVelocity = i == 0 ? kMaxVelocity : velocities[i - 1];
        minVolumes[i] = gain * (lowVelocity / kMaxVelocity);
        maxVolumes[i] = gain * (highVelocity / kMaxVelocity);
    }
}

float CLayerMath::ReleaseTimeForLayer (unsigned long layer, unsigned long layerCount, float bottom, float top)
{
    // Four layers from 0.3 to 1.0 step by about 0.233, so layer 2 gets about 0.767.
    const float spans = layerCount > 1 ? (float) (layerCount - 1) : 1.0f;
    const float step = (top - bottom) / spans;
    return (float) layer * step + bottom;
}
