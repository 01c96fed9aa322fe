#pragma once

#include <string>

class CInstrument;
class ToolOutput;

/** Opens a ".kci" for the tool's commands and words the failure as the editor does. */
class KciFile
{
public:
    /** Loads `path` into `instrument` (constructed at the rate the samples are wanted at; 0
        keeps each at the file's rate). False with `problem` set when the file is not sound. */
    static bool load (const std::string& path, CInstrument& instrument, std::string& problem);
    /** The same, for a command: the problem goes to the command's error output. */
    static bool load (const std::string& path, CInstrument& instrument, ToolOutput& output);

    /** The rate the file's samples are stored at: that of its first sample, else the pool's. */
    static unsigned int storedRate (const CInstrument& instrument);
};
