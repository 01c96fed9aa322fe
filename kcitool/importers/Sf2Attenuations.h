#pragma once

#include <vector>

class RiffTree;

/**
    The initialAttenuation (centibels) of every SF2 zone, in the order libgig lists zones: a
    preset's zones that name an instrument, an instrument's zones that name a sample, each with
    its list's global zone as default. libgig reads no attenuation, so it comes from the checked
    "pdta" tables.
*/
class Sf2Attenuations
{
public:
    explicit Sf2Attenuations (const RiffTree& tree);

    /** 0 for a zone that does not exist. */
    int preset (int presetIndex, int zone) const { return at (presets, presetIndex, zone); }
    int instrument (int instrumentIndex, int zone) const { return at (instruments, instrumentIndex, zone); }

private:
    std::vector<std::vector<int>> presets, instruments;
    static int at (const std::vector<std::vector<int>>& table, int list, int zone);
};
