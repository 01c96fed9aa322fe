#include "SampleMapping.h"

#include <set>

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

std::vector<std::string> CSampleMapping::files() const
{
    std::vector<std::string> result;
    std::set<std::string> seen;
    const auto add = [&] (const std::string& file) {
        if (! file.empty() && seen.insert (file).second)
            result.push_back (file);
    };
    for (const auto& sample : samples)
        add (sample.file);
    for (const auto& articulation : articulations)
        for (const auto& layer : articulation.layers)
            for (const auto& cell : layer.cells)
                add (cell.file);
    return result;
}
