#pragma once

#include "ArticulationGrid.h"

class Articulation;

/**
    A panel's grid as the core's grid rules (CArticulationGrid) see it, so that the editor turns
    its rows into layers by the same rule as the command-line tool: rows top first with their
    cells' samples and levels and the velocities of their boxes.
*/
class PanelGrid
{
public:
    /** The grid of `panel`. Each row's velocity is first brought up to its box. The rows'
        own volumes and release times count as given when `keepVolumes` and `keepReleaseTimes`
        say so; otherwise the rules compute them. */
    static CArticulationGrid read (Articulation& panel, bool keepVolumes, bool keepReleaseTimes);

    /** Copies the volumes of `grid`, completed, into the rows of `panel` it was read from. */
    static void writeVolumes (const CArticulationGrid& grid, Articulation& panel);
};
