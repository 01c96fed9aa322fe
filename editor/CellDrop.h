#pragma once

#include <juce_core/juce_core.h>

class Articulation;

/**
    Puts what was dropped on a panel's cell into the grid: files dropped from outside, or a
    sample of the instrument moved from another cell. Several files fill consecutive cells,
    across and then down, from the cell dropped on; what does not fit is left out.
*/
class CellDrop
{
public:
    /** `description` holds the dropped files' paths (quoted and separated as a drag source
        describes them); `waveIndex` is the pool sample moved, or -1 for files. Files the cells
        refuse are named to the user in one message. */
    static void fill (Articulation& panel, int startSlot, const juce::String& description, int waveIndex);
};
