/*
 * Prints a mapping as text: for each articulation its name and layer count, then one line per
 * layer with its velocity and each cell's file name, or "(empty)".
 */
#include "MappingPrinter.h"

#include <juce_core/juce_core.h>

void MappingPrinter::print (const CSampleMapping& mapping, std::ostream& out)
{
    for (const auto& articulation : mapping.articulations)
    {
        out << '"' << articulation.name << "\": " << articulation.layers.size() << " layers"
            << (articulation.orderByLevel ? " (ordered by level)" : "") << '\n';
        // Layers are listed from the last index down, so layer 0 prints last; j-- > 0 stops after
        // 0 without wrapping.
        for (size_t j = articulation.layers.size(); j-- > 0;)
        {
            const auto& layer = articulation.layers[j];
            out << "  layer " << j << ":";
            out << " velocity " << layer.velocity << ",";
            for (const auto& cell : layer.cells)
                out << ' '
                    << (cell.file.empty() ? std::string ("(empty)")
                                          : juce::File (juce::String::fromUTF8 (cell.file.c_str())).getFileName().toStdString());
            out << '\n';
        }
    }
}
