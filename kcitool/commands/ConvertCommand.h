#pragma once

#include "CommandSyntax.h"

class CommandLine;
class ToolOutput;

/** `convert FILE --rate R -o OUT`: every sample converted to R, everything else unchanged. */
class ConvertCommand
{
public:
    static CommandSyntax syntax();
    static int run (const CommandLine& line, ToolOutput& output);
};
