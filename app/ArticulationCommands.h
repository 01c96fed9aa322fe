#pragma once

#include "EditHistory.h"

class PanelStack;
class SampleDrops;
class UserDialogs;

/**
    The window's commands on the list of articulations (add, delete, move, empty a cell), and
    the editor's state as the edit history captures and restores it. They act on the panels and
    their list, tell the history of each edit, and ask the user through the dialogs.
*/
class ArticulationCommands
{
public:
    /** Also wires the list's folder drops and makes one undo step of each drop of samples. */
    ArticulationCommands (PanelStack& panels, EditHistory& history, UserDialogs& dialogs, SampleDrops& drops);

    void addArticulation();
    void deleteSelectedArticulation();
    void moveSelectedArticulation (int direction);
    /** Empties the cell last clicked in the shown articulation. */
    void emptySelectedCell();
    /** Folders dropped on the list: each makes its articulations as the command-line tool's
        pack maps a folder (FolderMapper), added after the others; their samples are read off
        the message thread. A folder that maps to nothing is named in one message. */
    void dropFolders (const juce::StringArray& folders);

    EditHistory::Snapshot captureEditor() const;
    void restoreEditor (const EditHistory::Snapshot& snapshot);

private:
    PanelStack& panels;
    EditHistory& history;
    UserDialogs& dialogs;
    SampleDrops& drops;
};
