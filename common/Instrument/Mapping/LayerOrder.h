#pragma once

#include "ArticulationGrid.h"
#include "SampleMapping.h"

#include <vector>

/**
    Puts the layers of a mapped articulation in order of their measured level, softest first,
    when nothing in the files' names said which is louder (MappedArticulation::orderByLevel).
    The command-line tool's pack and the editor's folder drop order layers by this one rule.
*/
class CLayerOrder
{
public:
    /** The cells of one layer: pool index and level, in the mapping's order. */
    using LayerSamples = std::vector<CGridCell>;

    /** The order of `layers` by their mean level over the widest layer, softest first; layers
        of equal level keep their order. */
    static std::vector<size_t> ByLevel (const std::vector<LayerSamples>& layers);

    /** When `mapped` is to be ordered by level, puts its layers and `samples` (one entry per
        layer) in that order together; otherwise changes nothing. */
    static void Apply (MappedArticulation& mapped, std::vector<LayerSamples>& samples);
};
