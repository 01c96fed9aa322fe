#pragma once

#include "SampleMapping.h"

#include <string>
#include <vector>

class CInstrument;
class OutputFolder;
class ToolOutput;

/**
    Writes every sample of an instrument's pool as a WAV file into an output folder, named
    after its display name (made safe and unique), and describes the instrument in terms of
    those files. The samples are independent, so two threads write them.
*/
class SampleExport
{
public:
    bool write (const CInstrument& instrument, unsigned int rate, const OutputFolder& folder, ToolOutput& output,
                std::string& problem);

    /** The instrument as a mapping of the written files, every value given. */
    CSampleMapping mappingOf (CInstrument& instrument) const;

    /** File name of each pool index. */
    std::vector<std::string> fileNames;
    /** Number of samples that had to be written as 32-bit floats. */
    size_t floatFiles = 0;
};
