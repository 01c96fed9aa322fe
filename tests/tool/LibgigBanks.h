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
    round-robin zones, each playing its own sample (n = 2 * velocity zone + round robin), the
    soft zones released in 1.5 s, the hard ones in 0.25 s; and "Bell" (program 9): keys 60-72
    on sample 4, released in `bellRelease` seconds. */
bool writeGig (const std::string& path, int frames, double bellRelease = 2.0);

/** "Organ" (program 3): keys 48-59, velocities 0-63 on sample 0 and 64-127 on sample 1, the
    loud one 6 dB down; "Bass" (program 33, bank 1): key 40 on sample 2 of `bassChannels`. */
bool writeDls (const std::string& path, int frames, int bassChannels = 2);

/** One DLS connection block. */
struct Connection
{
    uint16_t source = 0, control = 0, destination = 0, transform = 0;
    int32_t scale = 0;
};

/** A constant connection (source and control none) to the volume envelope's release time. */
Connection release (double seconds);

/** Adds an articulation holding `connections` ("lart" with an "art1", or with `level2` "lar2"
    with an "art2") to instrument `instrument` of the DLS bank at `path`, or to its region
    `region` (-1: to the instrument itself); both count from 0 in file order. */
bool addArticulation (const std::string& path, int instrument, int region, const std::vector<Connection>& connections,
                      bool level2 = false);
} // namespace LibgigBanks
