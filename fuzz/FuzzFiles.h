#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

/** What the harnesses that hand their input over as a file share. */
namespace FuzzFiles
{
/** An invariant of the code under test: a broken one is a finding. */
inline void check (bool condition)
{
    if (! condition)
        std::abort();
}

/** A temporary folder made once per process under `name`, so parallel fuzzing jobs do not
    share their files. */
inline juce::File folder (const char* name)
{
    auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, "", false);
    f.createDirectory();
    return f;
}
} // namespace FuzzFiles
