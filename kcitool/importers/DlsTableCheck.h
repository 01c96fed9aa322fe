#pragma once

#include <string>

class RiffTree;

/**
    The DLS and GIG part of a bank's check: the wave pool table ("ptbl") holds as many offsets
    as it says, every wave has a sane format and data, every region's wave link names an entry of
    the pool table, loop and articulation tables fit their chunks, and (GIG) every region's
    dimension table ("3lnk") fits, names no more dimension regions than the region holds, and
    no sample is compressed. libgig trusts all of these.
*/
class DlsTableCheck
{
public:
    static bool check (const RiffTree& tree, bool gig, std::string& problem);
};
