#pragma once

class CommandLine;
class ToolOutput;

/** `convert FILE --rate R -o OUT`: every sample converted to R, everything else unchanged. */
class ConvertCommand
{
public:
    static int run (const CommandLine& line, ToolOutput& output);
};
