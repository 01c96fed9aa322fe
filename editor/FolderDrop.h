#pragma once

#include "SampleDrops.h"
#include "SampleMapping.h"

class Articulation;

/**
    A folder dropped into the editor becomes articulations by the rules of the core's Mapping
    room (FolderMapper), the same rules and code as the command-line tool's pack: the panel gets
    a row per layer (loudest at the top) and a column per cell of the widest layer, velocities
    as "Auto" spreads them, and the samples go into the cells as they are read.
*/
class FolderDrop
{
public:
    /** Makes `panel` show `mapped`'s grid, empty, under its name, keeping the panel's release
        values, and adds its files to `drop`. Files past the largest grid a panel shows are
        refused in the drop's message. */
    static void layOut (Articulation& panel, const MappedArticulation& mapped, SampleDrops::Drop& drop);

    /** A folder dropped on a panel: the folder's samples, all of one articulation, fill it. */
    static void ontoPanel (Articulation& panel, const juce::File& folder, SampleDrops& drops);

    /** Puts the rows of `panel` in order of their measured level, loudest at the top, by the
        rule the command-line tool orders layers with (CLayerOrder). */
    static void orderRowsByLevel (Articulation& panel);
};
