#pragma once

#include "InstrumentData.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Articulation;

/**
    Copies an instrument between its two forms: the articulation panels that the user edits and
    the model that files are written from and read into. Works on panels alone, without a
    window or an audio device, so that it can be tested and fuzzed on its own.

    Open then save is lossless for everything a panel can show: an articulation the user has not
    touched writes back the file's own volumes and release times, and every row keeps all its
    columns, empty ones included.
*/
class InstrumentTransfer
{
public:
    /** More panels than this would take seconds and hundreds of megabytes to build; no real
        instrument comes near it. */
    static constexpr size_t kMaxArticulations = 4096;
    /** Cells over all panels: each is a component, and a hostile file could otherwise ask for
        127 x 127 of them in every one of thousands of articulations. */
    static constexpr size_t kMaxCells = 262144;

    /** True when every articulation of `model` fits a panel (at most 127 rows and 127 cells in
        a row, and the totals above); otherwise false, and `reason` says what does not. */
    static bool fitsEditor (const CInstrument& model, juce::String& reason);

    /** Rebuilds `model`'s articulations from `panels`, in order. False when the user declined a
        zero-velocity warning; the model is then partly rebuilt and must not be written. */
    static bool panelsToModel (const juce::OwnedArray<Articulation>& panels, CInstrument& model);

    /** The model articulation that `panel` stands for now, without asking anything (the player
        plays it while the user edits). */
    static void panelToArticulation (Articulation& panel, CInstrumentArticulation& articulation);

    /** Makes `panel` show `articulation`: name, rows and columns, velocities, cells, and the
        release values (a matching preset is selected, but the file's values are shown either way).
        The articulation must fit a panel (`fitsEditor`). */
    static void articulationToPanel (const CInstrumentArticulation& articulation, Articulation& panel);
};
