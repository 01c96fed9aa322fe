#pragma once

#include "EditHistory.h"

class MainComponent;

/**
    The window's commands on the list of articulations (add, delete, move, empty a cell), and
    the editor's state as the edit history captures and restores it. They act on the window's
    panels and list through its public face; the window owns one for its whole life.
*/
class ArticulationCommands
{
public:
    explicit ArticulationCommands (MainComponent& window) : window (window) {}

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
    MainComponent& window;
};
