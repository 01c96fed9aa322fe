#pragma once

#include "ProgramFiles.h"

/** Answers where the presets are with a file of the test's choice while it lives, then gives
    back whatever answered before. */
class ScopedProgramFiles : public ProgramFiles
{
public:
    explicit ScopedProgramFiles (const juce::File& presets) : presets (presets), previous (&get()) { install (this); }
    ~ScopedProgramFiles() override { install (previous); }

    ScopedProgramFiles (const ScopedProgramFiles&) = delete;
    ScopedProgramFiles& operator= (const ScopedProgramFiles&) = delete;

    juce::File presetFile() override { return presets; }

    juce::File presets;

private:
    ProgramFiles* previous;
};
