#pragma once

#include <juce_core/juce_core.h>

/**
    Where the program finds the files it ships beside itself: the release-time presets
    ("RVG_Ini.xml"). The program looks in its executable's folder; tests, benchmarks and
    fuzzers install their own answer, as they do for the dialogs.
*/
class ProgramFiles
{
public:
    virtual ~ProgramFiles() = default;

    virtual juce::File presetFile() = 0;

    /** The files in use: beside the executable unless something else is installed. */
    static ProgramFiles& get();
    /** Installs `files` (not owned) for the whole program; null restores the default. */
    static void install (ProgramFiles* files);
};
