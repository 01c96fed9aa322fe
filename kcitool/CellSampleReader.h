#pragma once

#include "SampleMapping.h"

#include <map>
#include <string>
#include <vector>

class CInstrument;

/**
    Puts the sample a mapping's cell describes into an instrument's pool: the file as it is,
    or a sample made of it (a stretch of it, a stereo pair of two mono files, a mix of files
    that sound together). A cell described again finds the sample made before.
*/
class CellSampleReader
{
public:
    explicit CellSampleReader (CInstrument& instrument);

    enum class Result
    {
        read,
        /** The cell's own file does not exist: the cell stays empty, as a player leaves it silent. */
        missing,
        failed
    };

    /** Reads the cell's sample into the pool at `index`. With `missing`, `problem` names the
        file; with `failed`, it says what is wrong. A file that only joins the cell's own
        (a pair's right side, a part of a mix) and is missing is left out with a line in
        `warnings`. */
    Result read (const MappedCell& cell, unsigned long& index, std::string& problem);

    std::vector<std::string> warnings;

private:
    CInstrument& instrument;
    std::map<std::string, unsigned long> made;

    Result readMade (const MappedCell& cell, unsigned long& index, std::string& problem);
};
