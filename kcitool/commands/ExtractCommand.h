#pragma once

#include "CommandSyntax.h"

class CommandLine;
class ToolOutput;

/** `extract FILE DIR`: one WAV per sample at the file's rate plus the mapping `pack` reads back. */
class ExtractCommand
{
public:
    static CommandSyntax syntax();
    static int run (const CommandLine& line, ToolOutput& output);
};
