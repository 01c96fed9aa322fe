#pragma once

#include "CommandSyntax.h"

class CommandLine;
class ToolOutput;

/** `pack DIR -o FILE [--rate R] [--dry-run] [--preset NAME]`: a folder of samples (or an
    extracted folder with its mapping) made into one ".kci". */
class PackCommand
{
public:
    static CommandSyntax syntax();
    static int run (const CommandLine& line, ToolOutput& output);
};
