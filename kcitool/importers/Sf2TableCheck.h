#pragma once

#include <string>

class RiffTree;

/**
    The SoundFont 2 part of a bank's check: the chunks a bank needs are there, every "pdta"
    table holds whole records, and every index between them (preset to bag, bag to generator
    and modulator, zone to instrument and sample, sample to link) and every sample's start, end
    and loop lies within what it points into. libgig trusts all of these.
*/
class Sf2TableCheck
{
public:
    static bool check (const RiffTree& tree, std::string& problem);
};
