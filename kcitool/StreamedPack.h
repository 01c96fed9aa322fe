#pragma once

#include "ReleaseValues.h"
#include "SampleMapping.h"

#include <cstdint>
#include <string>

class ToolOutput;

/**
    `pack` without a pool: the ".kci" file is written as its samples are read, compressed and
    converted on all cores, a few at a time, so that memory does not grow with the folder. The
    file is the one InstrumentBuilder and CInstrument::ConvertInstrument write for the same
    mapping, byte for byte: the plan of the samples gives the wave count before the first is
    read, the wave records go out in the pool's order, and the articulations, which need the
    levels, come after them in the format anyway.
*/
class StreamedPack
{
public:
    /** Writes the instrument of `mapping` with its samples at `rate` to `target` (through a
        temporary that replaces it only when complete). False with `problem` when a sample
        cannot be read (the first in the pool's order) or the file cannot be written, in which
        case it is called `targetName`. `mapping` is put in the order that was built. */
    static bool write (CSampleMapping& mapping, const CReleaseValues& release, uint32_t rate, const std::string& target,
                       const std::string& targetName, ToolOutput& output, std::string& problem);

    /** Puts `mapping` in the order a pack would build, reading of the samples only their
        headers, and the start of those whose level orders their layers. False with `problem`
        when a sample's header already tells that a pack could not read it. */
    static bool dryRun (CSampleMapping& mapping, const CReleaseValues& release, uint32_t rate, ToolOutput& output,
                        std::string& problem);
};
