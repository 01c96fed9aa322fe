#pragma once

#include <string>

/**
    What a sample's file name says about its place in an instrument, the way sound designers
    name them: "Snare_mf_rr2", "Kick_v3_01", "Tom-vel100-2", "Tom_ff1". Markers are read from
    the end of the name: `rr<N>` a round-robin cell, `v<N>` / `vel<N>` or a dynamic (ppp … fff)
    a layer, a trailing number a cell, a dynamic with a number glued to it ("ff1") both. What
    is left before them is the stem.
*/
class SampleName
{
public:
    /** Parses a file name without its extension. */
    explicit SampleName (const std::string& fileStem);

    std::string stem;
    bool hasLayer = false;
    /** Orders layers, softest first: a velocity number, or 1 (ppp) to 8 (fff) for a dynamic. */
    int layer = 0;
    bool hasCell = false;
    /** Orders the cells of a layer. */
    long cell = 0;
};
