#pragma once

#include <map>
#include <set>
#include <string>

class ToolOutput;

/** What a source format holds that a ".kci" cannot: collected by kind, then told once per kind. */
class DroppedFeatures
{
public:
    /** `detail` (an opcode or element name) is listed with its kind. */
    void add (const std::string& kind, const std::string& detail = {});
    /** Adds every kind and detail of `other`. */
    void add (const DroppedFeatures& other);
    /** Hands over what was gathered so far and starts empty. */
    DroppedFeatures take();
    bool empty() const { return kinds.empty(); }
    bool has (const std::string& kind) const { return kinds.count (kind) != 0; }
    /** One note per kind, in alphabetical order, with its details. */
    void report (ToolOutput& output) const;

private:
    std::map<std::string, std::set<std::string>> kinds;
};
