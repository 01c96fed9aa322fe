#pragma once

#include "CommandSyntax.h"

class CommandLine;
class ToolOutput;

/** `verify FILE`: exit 0 for a sound ".kci"; otherwise exit 1 and say what is wrong. */
class VerifyCommand
{
public:
    static CommandSyntax syntax();
    static int run (const CommandLine& line, ToolOutput& output);
};
