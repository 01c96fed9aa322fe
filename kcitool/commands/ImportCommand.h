#pragma once

#include "CommandSyntax.h"

class CommandLine;
class ToolOutput;

/** `import SOURCE -o FILE [--rate R] [--preset NAME]`: an SFZ file or a Hydrogen drum kit
    ("drumkit.xml" or its folder) made into one ".kci". */
class ImportCommand
{
public:
    static CommandSyntax syntax();
    static int run (const CommandLine& line, ToolOutput& output);
};
