#pragma once

#include "ArticulationGrid.h"
#include "InstArticulation.h"
#include "ReleaseValues.h"
#include "SampleMapping.h"

#include <string>
#include <vector>

class CInstrument;
class ToolOutput;

/**
    Builds the instrument model from a mapping the way a user would in the editor: every file
    read into the pool (converted to the instrument's rate), layers without a marker put in
    order of their measured level, velocities spread as "Auto" spreads them, volumes by the
    editor's volume law and release times interpolated from the chosen preset, wherever the
    mapping does not give them.
*/
class InstrumentBuilder
{
public:
    /** `instrument` is empty and at the wanted rate. False with `problem` set when a file
        cannot be read. `mapping` is put in the order that was built (layers by level). */
    static bool build (CSampleMapping& mapping, const CReleaseValues& release, CInstrument& instrument, ToolOutput& output,
                       std::string& problem);

    /** Pool index and level of every cell of a layer, in the mapping's order. */
    using LayerCells = std::vector<CGridCell>;

    /** The second half of `build`, for a caller that read the samples its own way: makes
        `articulations` from the mapping and `cells` (per articulation, per layer), layers
        without a marker put in order of their level, and the values the mapping does not give
        completed. `mapping` and `cells` are put in the order that was built. */
    static void arrange (CSampleMapping& mapping, std::vector<std::vector<LayerCells>>& cells,
                         const CReleaseValues& release, std::vector<CInstrumentArticulation>& articulations);

    /** Gives a cell without a display name its file's name without the extension: the name a
        sample is stored and shown under unless the mapping names it. */
    static void nameCell (MappedCell& cell);
};
