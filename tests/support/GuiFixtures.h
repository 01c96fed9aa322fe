#pragma once

#include "Articulation.h"
#include "ScopedProgramFiles.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Small fixtures shared by the GUI tests. */
namespace GuiTest
{
/** Counts change messages and remembers who sent the last one. */
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster* source) override
    {
        ++count;
        lastSource = source;
    }

    int count = 0;
    juce::ChangeBroadcaster* lastSource = nullptr;
};

/** Panels read their presets when built; a small file of the test's own keeps the
    missing-file message out of tests that are not about presets. */
struct ScopedPresetFile
{
    ScopedPresetFile()
    {
        file.getFile().replaceWithText (
            "<RVG><PRESET name=\"Medium\" value_maxVelo_min=\"0.3\" value_maxVelo_max=\"1.0\""
            " value_minVelo_min=\"0.3\" value_minVelo_max=\"0.5\"/></RVG>");
    }

    juce::TemporaryFile file { ".xml" };
    ScopedProgramFiles files { file.getFile() };
};
} // namespace GuiTest
