#pragma once

#include "CommandIds.h"

/**
    The table of the window's commands: their names, groups and keys. The window performs
    them; its buttons and the key mappings built from this table both invoke them.
*/
class WindowCommands
{
public:
    static juce::Array<juce::CommandID> all();
    /** Fills `info` for `id`: its name, its group and its default keys. */
    static void describe (juce::CommandID id, juce::ApplicationCommandInfo& info);
};
