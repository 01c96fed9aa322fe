#pragma once

#include <string>
#include <vector>

class ToolOutput;

/** `render FILE.kci --midi IN.mid -o OUT.wav [--rate R] [--articulation N]`: the instrument
    played from a MIDI file by the plugin's engine, to a stereo 32-bit float WAV. */
class RenderCommand
{
public:
    /** Takes the whole command line (from the command's name on): its options take values,
        and --articulation -1 one that starts with a dash. */
    static int run (const std::vector<std::string>& args, ToolOutput& output);
};
