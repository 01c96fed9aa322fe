#pragma once

#include <juce_core/juce_core.h>

/** The instrument file named on the program's command line, as a desktop or a shell gives it. */
class CommandLineFile
{
public:
    /** The first argument that is not an option ("-..."), as a file: a path, relative ones
        taken from `workingDirectory`, or a "file://" address. A path with spaces arrives
        quoted, as JUCE joins the arguments. None (a default File) when there is no such
        argument. The file need not exist: opening it says so. */
    static juce::File find (const juce::String& commandLine, const juce::File& workingDirectory);
    /** `file` as a command line that find() reads back. */
    static juce::String forFile (const juce::File& file);
};
