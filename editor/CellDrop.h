#pragma once

#include <juce_core/juce_core.h>

class Articulation;

/**
    Puts what was dropped on a panel's cell into the grid: files dropped from outside, or a
    sample of the instrument moved from another cell. Several files fill consecutive cells,
    across and then down, from the cell dropped on; what does not fit is left out. A folder
    fills the whole panel with its samples (FolderDrop).
*/
class CellDrop
{
public:
    /** `description` holds the dropped files' paths (quoted and separated as a drag source
        describes them); `waveIndex` is the pool sample moved, or -1 for files. Files are read
        off the message thread when the panel's host has a loader (SampleDrops), and fill their
        cells as they arrive. Files the cells refuse are named to the user in one message. */
    static void fill (Articulation& panel, int startSlot, const juce::String& description, int waveIndex);

    /** Puts pool sample `waveIndex` (-1: none) into the cell at `row`, `column` of `panel`, if
        there is one. An emptied cell's level is 0, as the grid rule counts an empty cell. */
    static void put (Articulation& panel, int row, int column, int waveIndex);
};
