#include "SampleMapping.h"

size_t CSampleMapping::fileCount() const
{
    size_t count = 0;
    for (const auto& articulation : articulations)
        for (const auto& layer : articulation.layers)
            for (const auto& cell : layer.cells)
                if (! cell.file.empty())
                    ++count;
    return count;
}
