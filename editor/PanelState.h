#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

class Articulation;

/**
    Everything a user can change in one articulation panel, held by value: its name, grid,
    velocities, cells, release values and preset choice. Compared to tell whether the
    instrument differs from what was saved, and put back to undo or redo an edit.
*/
class PanelState
{
public:
    static PanelState capture (const Articulation& panel);
    /** Rebuilds `panel` to show this state; touches only what differs in kind (the grid is
        rebuilt when rows, columns or cells differ). */
    void applyTo (Articulation& panel) const;

    bool operator== (const PanelState& other) const;
    bool operator!= (const PanelState& other) const { return ! (*this == other); }

    /** A rough size in bytes, for the undo history's budget. */
    size_t approximateBytes() const;

    juce::String name;
    std::string fileName;
    juce::String fileNameShown;
    int numRows = 0;
    int numColumns = 0;
    std::vector<float> velocities; // one per row, top row first
    std::vector<int> cells;        // pool indices, row by row; -1 for an empty cell
    float maxVeloMin = 0.0f;
    float maxVeloMax = 0.0f;
    float minVeloMin = 0.0f;
    float minVeloMax = 0.0f;
    int presetId = 0;
    juce::String presetName;
    bool keepsFileVolumes = false;
    bool keepsFileReleaseTimes = false;
    /** Per row, while kept: the file's minVolume and maxVolume, and its release times. */
    std::vector<float> fileVolumes;
    std::vector<float> fileReleaseTimes;
};
