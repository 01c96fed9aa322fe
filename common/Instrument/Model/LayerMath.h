#pragma once

#include <vector>

/**
    The arithmetic that turns a grid of samples into layer values: velocities spread evenly,
    volumes from the rows' levels (the volume law), and release times interpolated between the
    bottom and the top layer. Shared by the editor and the command-line tool, so both write the
    same numbers for the same grid.
*/
class CLayerMath
{
public:
    /** Velocity of the loudest possible note; volumes are velocities over it. */
    static constexpr float kMaxVelocity = 127.0f;

    /** The lowest velocity of each of `rows` rows, top row first, as "Auto" spreads them:
        row i gets (rows − 1 − i) × (127 / rows), the bottom row 0. One row gets 0. */
    static std::vector<int> AutoVelocities (int rows);

    /** The volume law. Rows top first: `meanLevels[i]` is the mean level of row i's cells and
        `velocities[i]` its lowest velocity. Every row is scaled to the loudness of the top row
        and runs linearly with velocity from its own lowest velocity to that of the row above
        (127 for the top row). A row without a measurable level, or a top row without one,
        keeps its own loudness (gain 1) instead of an infinite or undefined volume. */
    static void VolumesFromLevels (const std::vector<float>& meanLevels, const std::vector<float>& velocities,
                                   std::vector<float>& minVolumes, std::vector<float>& maxVolumes);

    /** The release time of layer `layer` (0 = bottom) of `layerCount` layers, evenly spaced
        from `bottom` at layer 0 to `top` at the last layer, in single precision as the saved
        files hold it. A single layer gets `bottom`. */
    static float ReleaseTimeForLayer (unsigned long layer, unsigned long layerCount, float bottom, float top);
};
