#include "DroppedFeatures.h"

#include "ToolOutput.h"

void DroppedFeatures::add (const std::string& kind, const std::string& detail)
{
    auto& details = kinds[kind];
    if (! detail.empty())
        details.insert (detail);
}

void DroppedFeatures::add (const DroppedFeatures& other)
{
    for (const auto& [kind, details] : other.kinds)
        kinds[kind].insert (details.begin(), details.end());
}

DroppedFeatures DroppedFeatures::take()
{
    DroppedFeatures gathered;
    gathered.kinds.swap (kinds);
    return gathered;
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
