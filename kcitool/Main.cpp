/*
 * Collects the arguments after the program name, runs the tool and returns its status as the exit
 * code.
 */
#include "KciTool.h"
#include "ToolOutput.h"

#include <juce_core/juce_core.h>

#include <iostream>

#if JUCE_WINDOWS
 #include <io.h>
 #define KCITOOL_ISATTY(fd) _isatty (fd)
#else
 #include <unistd.h>
 #define KCITOOL_ISATTY(fd) isatty (fd)
#endif

int main (int argc, char* argv[])
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back (argv[i]);

    // The third argument tells whether standard error is a terminal.
    ToolOutput output (std::cout, std::cerr, KCITOOL_ISATTY (2) != 0);
    const int status = KciTool::run (args, output);
    std::cout.flush();
    return status;
}
