#pragma once

#include "ReleaseValues.h"
#include "SampleMapping.h"

#include <string>

class CInstrument;
class ToolOutput;

/**
    Builds the instrument model from a mapping the way a user would in the editor: every file
    read into the pool (converted to the instrument's rate), layers without a marker put in
    order of their measured level, velocities spread as "Auto" spreads them, volumes by the
    editor's volume law and release times interpolated from the chosen preset, wherever the
    mapping does not give them.
*/
class InstrumentBuilder
{
public:
    /** `instrument` is empty and at the wanted rate. False with `problem` set when a file
        cannot be read. `mapping` is put in the order that was built (layers by level). */
    static bool build (CSampleMapping& mapping, const CReleaseValues& release, CInstrument& instrument, ToolOutput& output,
                       std::string& problem);
};
