#pragma once

#include "EditHistory.h"

class PanelStack;
class UserDialogs;

/**
    The window's commands on the list of articulations (add, delete, move, empty a cell), and
    the editor's state as the edit history captures and restores it. They act on the panels and
    their list, tell the history of each edit, and ask the user through the dialogs.
*/
class ArticulationCommands
{
public:
    ArticulationCommands (PanelStack& panels, EditHistory& history, UserDialogs& dialogs);

    void addArticulation();
    void deleteSelectedArticulation();
    /** Asks, then deletes the articulation selected in the list. */
    void confirmDeleteSelectedArticulation();
    void moveSelectedArticulation (int direction);
    /** Empties the cell last clicked in the shown articulation. */
    void emptySelectedCell();

    EditHistory::Snapshot captureEditor() const;
    void restoreEditor (const EditHistory::Snapshot& snapshot);

private:
    PanelStack& panels;
    EditHistory& history;
    UserDialogs& dialogs;
};
