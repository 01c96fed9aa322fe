#pragma once

#include "CommandSyntax.h"

class CommandLine;
class ToolOutput;

/** `import SOURCE -o FILE [--rate R] [--preset NAME]`: an SFZ file or a Hydrogen drum kit
    ("drumkit.xml" or its folder) made into one ".kci"; a sampler bank (.sf2, .dls, .gig) into one
    ".kci" per preset in a folder, or with `--program P [--bank B]` that preset alone. */
class ImportCommand
{
public:
    static CommandSyntax syntax();
    static int run (const CommandLine& line, ToolOutput& output);
};
