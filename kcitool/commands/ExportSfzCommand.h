#pragma once

#include "CommandSyntax.h"

class CommandLine;
class ToolOutput;

/** `export-sfz FILE DIR`: the samples as WAVs and an ".sfz" that plays them as the instrument. */
class ExportSfzCommand
{
public:
    static CommandSyntax syntax();
    static int run (const CommandLine& line, ToolOutput& output);
};
