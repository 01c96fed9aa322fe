#pragma once

#include <cstdint>
#include <string>
#include <vector>

/** Small DLS and GIG banks written with libgig's own API, for the import tests and the fuzzer's seeds. */
namespace LibgigBanks
{
/** The 16-bit values of sample `n` of a bank: a ramp whose size tells the samples apart. */
std::vector<int16_t> values (int n, int frames);

/** "Kit" (program 5): one region on key 36 with two velocity zones (0-63, 64-127) by two
    round-robin zones, each playing its own sample (n = 2 * velocity zone + round robin); and
    "Bell" (program 9): keys 60-72 on sample 4. */
bool writeGig (const std::string& path, int frames);

/** "Organ" (program 3): keys 48-59, velocities 0-63 on sample 0 and 64-127 on sample 1, the
    loud one 6 dB down; "Bass" (program 33, bank 1): key 40 on sample 2 of `bassChannels`. */
bool writeDls (const std::string& path, int frames, int bassChannels = 2);
} // namespace LibgigBanks
