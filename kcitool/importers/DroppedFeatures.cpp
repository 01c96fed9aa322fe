#include "DroppedFeatures.h"

#include "ToolOutput.h"

void DroppedFeatures::add (const std::string& kind, const std::string& detail)
{
    auto& details = kinds[kind];
    if (! detail.empty())
        details.insert (detail);
}

void DroppedFeatures::report (ToolOutput& output) const
{
    for (const auto& [kind, details] : kinds)
    {
        std::string line = "not kept (a .kci has no place for it): " + kind;
        if (! details.empty())
        {
            line += " (";
            for (auto it = details.begin(); it != details.end(); ++it)
                line += (it == details.begin() ? "" : ", ") + *it;
            line += ")";
        }
        output.note (line);
    }
}
