#pragma once

#include <ostream>
#include <string>
#include <vector>

class ToolOutput;

/** The command-line tool: picks the command named by the first argument and runs it. */
class KciTool
{
public:
    /** Runs `args` (without the program name); the result is the process's exit status:
        0 success, 1 the work failed, 2 the command line was wrong. */
    static int run (const std::vector<std::string>& args, ToolOutput& output);

    static void printUsage (std::ostream& out);
    /** "kcitool 1.2.0": the project's version. */
    static std::string version();
};
