#pragma once

#include <cstdint>

/** Where the audition of a pool sample is, as a cell shows it: which start it is (each click
    that auditions a sample starts a new one) and how much of the sample has played. */
struct AuditionProgress
{
    /** Auditions of pool samples started so far; 0 before the first. */
    uint64_t start = 0;
    bool playing = false;
    /** The share of the sample heard, from 0 to 1. */
    double fraction = 0.0;
};
