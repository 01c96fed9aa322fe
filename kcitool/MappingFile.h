#pragma once

#include "SampleMapping.h"

#include <string>

/**
    The mapping that `extract` writes beside the samples and `pack` reads back: every
    articulation, layer and cell with its values, so packing an extracted folder rebuilds the
    same instrument. Files are named relative to the mapping's folder. Floats are written with
    nine significant digits, which read back to the same single-precision value.
*/
class MappingFile
{
public:
    static constexpr const char* kFileName = "kcitool-mapping.xml";

    /** False with `problem` (which file, and why) when it cannot be written. */
    static bool write (const CSampleMapping& mapping, const std::string& path, std::string& problem);
    /** Reads the mapping at `path`; file names become absolute (relative to its folder). */
    static bool read (const std::string& path, CSampleMapping& mapping, std::string& problem);
};
