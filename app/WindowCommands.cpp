/*
 * Gives the window its command table: all() lists the command IDs to register, and describe()
 * fills each one's name, description, menu group and default keys. Every ID that all() returns has
 * a case in describe(), so each registered command gets a name and a group; keys are given only
 * where describe() adds them.
 */
#include "WindowCommands.h"

// The list's order is the order the IDs are handed to whatever registers them; an ID left out here
// is never described or invoked, even though describe() still has a case for it.
juce::Array<juce::CommandID> WindowCommands::all()
{
    return {CommandIds::saveInstrument,
            CommandIds::openInstrument,
            CommandIds::openRecent,
            CommandIds::newInstrument,
            CommandIds::selectDirectory,
            CommandIds::addArticulation,
            CommandIds::deleteArticulation,
            CommandIds::moveArticulationUp,
            CommandIds::moveArticulationDown,
            CommandIds::emptyCell,
            CommandIds::undo,
            CommandIds::redo,
            CommandIds::togglePlay,
            CommandIds::audioSettings,
            CommandIds::quit};
}

void WindowCommands::describe (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    // commandModifier is JUCE's platform command key (Cmd on macOS, Ctrl elsewhere), so one table
    // serves both.
    const auto command = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    switch (id)
    {
    case CommandIds::saveInstrument:
        // The third string is the category that groups commands in a key-mapping editor; here
        // "File", "Articulations", "Edit" and "Sound". The flags argument 0 sets no special flags.
        info.setInfo ("Save Instrument", "Saves the instrument to a file", "File", 0);
        info.addDefaultKeypress ('s', command);
        break;
    case CommandIds::openInstrument:
        info.setInfo ("Open Instrument", "Opens an instrument file", "File", 0);
        info.addDefaultKeypress ('o', command);
        break;
    case CommandIds::openRecent:
        info.setInfo ("Open Recent", "Opens one of the instruments opened or saved last", "File", 0);
        break;
    case CommandIds::newInstrument:
        info.setInfo ("New Instrument", "Starts a new instrument", "File", 0);
        break;
    case CommandIds::selectDirectory:
        info.setInfo ("Select Directory", "Chooses the folder the browser lists", "File", 0);
        break;
    case CommandIds::addArticulation:
        info.setInfo ("New Articulation", "Adds an articulation", "Articulations", 0);
        break;
    case CommandIds::deleteArticulation:
        info.setInfo ("Delete Articulation", "Deletes the selected articulation", "Articulations", 0);
        break;
    case CommandIds::moveArticulationUp:
        info.setInfo ("Move Articulation Up", "Moves the selected articulation up the list", "Articulations", 0);
        break;
    case CommandIds::moveArticulationDown:
        info.setInfo ("Move Articulation Down", "Moves the selected articulation down the list", "Articulations", 0);
        break;
    case CommandIds::emptyCell:
        info.setInfo ("Empty Cell", "Empties the cell clicked last", "Edit", 0);
        // Both Delete and Backspace, with no modifier, empty the cell, so either key works on any
        // keyboard.
        info.addDefaultKeypress (juce::KeyPress::deleteKey, 0);
        info.addDefaultKeypress (juce::KeyPress::backspaceKey, 0);
        break;
    case CommandIds::undo:
        info.setInfo ("Undo", "Undoes the last edit", "Edit", 0);
        info.addDefaultKeypress ('z', command);
        break;
    case CommandIds::redo:
        info.setInfo ("Redo", "Redoes the last undone edit", "Edit", 0);
        // Redo has two bindings, Cmd/Ctrl+Shift+Z and Cmd/Ctrl+Y; undo keeps plain Cmd/Ctrl+Z, so
        // the shift modifier alone tells the two apart.
        info.addDefaultKeypress ('z', command | shift);
        info.addDefaultKeypress ('y', command);
        break;
    case CommandIds::togglePlay:
        info.setInfo ("Play", "Starts or stops the audition", "Sound", 0);
        // A bare space bar, with no modifier, starts or stops the audition.
        info.addDefaultKeypress (juce::KeyPress::spaceKey, 0);
        break;
    case CommandIds::audioSettings:
        info.setInfo ("Audio Setup", "Chooses the audio device and MIDI inputs", "Sound", 0);
        break;
    case CommandIds::quit:
        info.setInfo ("Quit", "Ends the program", "File", 0);
        break;
    // An unknown ID leaves `info` as it came in.
    default:
        break;
    }
}
