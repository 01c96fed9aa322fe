#pragma once

#include <vector>

class RiffTree;

/**
    One generator's amount (a signed word) in every SF2 zone, in the order libgig lists zones: a
    preset's zones that name an instrument, an instrument's zones that name a sample, each with
    its list's global zone as default, 0 where neither sets it. For what libgig does not read
    (initialAttenuation) or reads coarsely (pan, in 128 steps), from the checked "pdta" tables.
*/
class Sf2ZoneValues
{
public:
    static constexpr int kPan = 17, kAttenuation = 48;

    Sf2ZoneValues (const RiffTree& tree, int generator);

    /** 0 for a zone that does not exist. */
    int preset (int presetIndex, int zone) const { return at (presets, presetIndex, zone); }
    int instrument (int instrumentIndex, int zone) const { return at (instruments, instrumentIndex, zone); }

private:
    std::vector<std::vector<int>> presets, instruments;
    static int at (const std::vector<std::vector<int>>& table, int list, int zone);
};
