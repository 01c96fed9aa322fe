#pragma once

#include "CommandSyntax.h"

class CommandLine;
class ToolOutput;

/** `render FILE.kci --midi IN.mid -o OUT.wav [--rate R] [--articulation N]`: the instrument
    played from a MIDI file by the plugin's engine, to a stereo 32-bit float WAV. */
class RenderCommand
{
public:
    static CommandSyntax syntax();
    static int run (const CommandLine& line, ToolOutput& output);
};
