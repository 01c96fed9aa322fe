#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The window's commands: its buttons and its keys invoke them through one command manager. */
namespace CommandIds
{
enum : juce::CommandID
{
    saveInstrument = 1,
    openInstrument,
    newInstrument,
    selectDirectory,
    addArticulation,
    deleteArticulation,
    moveArticulationUp,
    moveArticulationDown,
    emptyCell,
    undo,
    redo,
    togglePlay,
    audioSettings,
    quit,
    openRecent
};
} // namespace CommandIds
