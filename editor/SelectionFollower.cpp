/*
 * Finds the selected cell by its slot, row slot / numColumns and column slot % numColumns (slot 7
 * with 3 columns: row 2, column 1), and rewrites the slot from that cell when destroyed.
 */
#include "SelectionFollower.h"

#include "Articulation.h"

SelectionFollower::SelectionFollower (Articulation& p) : panel (p)
{
    const int slot = panel.selectedSlot;
    if (slot < 0 || panel.numColumns <= 0)
        return;
    if (auto* row = panel.rows[slot / panel.numColumns])
        cell = row->cells[slot % panel.numColumns];
}

SelectionFollower::~SelectionFollower()
{
    if (panel.selectedSlot >= 0)
        panel.selectedSlot = cell != nullptr ? cell->slotNumber : -1;
}
