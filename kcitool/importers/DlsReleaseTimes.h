#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class RiffTree;

/**
    The volume envelope's release time of every region of a checked DLS file, read from its
    bytes: libgig's articulation reader looks for "artl" chunks where DLS level 1 writes "art1",
    so it misses them. An articulation ("lar2" with "art2", else "lart" with "art1", chunks of
    connection blocks) names the release as a constant connection (source and control none) to
    the EG1 release time. A region's articulation replaces its instrument's as a whole: a region
    that has one but names no release plays DLS's default, not its instrument's time.
    Instruments and regions are counted in the order libgig lists them.
*/
class DlsReleaseTimes
{
public:
    /** DLS's EG1 release time where no articulation sets it: none. */
    static constexpr double kDefaultSeconds = 0.0;

    explicit DlsReleaseTimes (const RiffTree& tree);

    /** The release time of region `region` of instrument `instrument`, in seconds. */
    double seconds (size_t instrument, size_t region) const;

    /** Seconds from a connection's scale in absolute time cents (1200 a doubling, in 1/65536
        steps); the smallest scale, 0x80000000, is DLS's zero time. */
    static double seconds (int32_t scale);

private:
    struct Instrument
    {
        double seconds = kDefaultSeconds;
        std::vector<double> regions;
    };
    std::vector<Instrument> instruments;
};
