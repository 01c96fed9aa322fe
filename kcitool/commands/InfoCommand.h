#pragma once

#include "CommandSyntax.h"

class CommandLine;
class ToolOutput;

/** `info FILE [--json]`: the rate, the articulations with their layers and slots, and the samples. */
class InfoCommand
{
public:
    static CommandSyntax syntax();
    static int run (const CommandLine& line, ToolOutput& output);
};
