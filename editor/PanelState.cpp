/*
 * Holds a panel's editable state by value. capture reads it without changing the panel, applyTo
 * puts it back, and == tells whether two snapshots differ. applyTo sets the names first, rebuilds
 * the grid only when its shape or cells changed, then sets velocities, kept file values, release
 * bounds and the preset. It sets the keep flags last, because refreshGrid clears them.
 */
#include "PanelState.h"

#include "Articulation.h"

PanelState PanelState::capture (const Articulation& panel)
{
    PanelState state;
    state.name = panel.articulationName;
    state.fileName = panel.fileName;
    state.fileNameShown = panel.fileNameShown;
    state.numRows = panel.numRows;
    state.numColumns = panel.numColumns;
    for (int r = 0; r < panel.rows.size(); ++r)
    {
        const auto* row = panel.rows[r];
        // A box's value wins over the row's stored velocity, as in PanelGrid::read, but the row
        // itself is not updated here. Either way each row adds exactly one velocity.
        const auto* box = panel.velocityBoxes[r];
        state.velocities.push_back (box != nullptr ? box->value : row->velocity);
        for (auto* cell : row->cells)
            state.cells.push_back (cell->waveIndex);
        // Only what a save would write back; otherwise these are computed at the save.
        if (panel.keepsFileVolumes)
            state.fileVolumes.insert (state.fileVolumes.end(), { row->minVolume, row->maxVolume });
        if (panel.keepsFileReleaseTimes)
            state.fileReleaseTimes.insert (state.fileReleaseTimes.end(), { row->minReleaseTime, row->maxReleaseTime });
    }
    state.maxVeloMin = panel.maxVeloMin;
    state.maxVeloMax = panel.maxVeloMax;
    state.minVeloMin = panel.minVeloMin;
    state.minVeloMax = panel.minVeloMax;
    // The menu id and the preset name are stored separately, and both take part in equality.
    state.presetId = panel.presetCombo->getSelectedId();
    state.presetName = panel.presetName;
    state.keepsFileVolumes = panel.keepsFileVolumes;
    state.keepsFileReleaseTimes = panel.keepsFileReleaseTimes;
    return state;
}

void PanelState::applyTo (Articulation& panel) const
{
    panel.articulationName = name;
    panel.fileName = fileName;
    panel.fileNameShown = fileNameShown;

    // The panel is captured again to check whether its grid already matches. If rows, columns and
    // cell indices are equal, the cells are kept and only the values below are written. The
    // velocity count must also equal numRows for a match.
    const auto current = capture (panel);
    const bool sameGrid = current.numRows == numRows && current.numColumns == numColumns && current.cells == cells
                          && (int) current.velocities.size() == numRows;
    if (! sameGrid)
    {
        panel.rows.clear();
        panel.velocityBoxes.clear();
        panel.numRows = 0;
        panel.numColumns = 0;
        panel.rowsBox->setValue ((float) numRows, false);
        panel.columnsBox->setValue ((float) numColumns, false);
        for (int r = 0; r < numRows; ++r)
        {
            panel.insertRow (r);
            for (int k = 0; k < numColumns; ++k)
                panel.rows[r]->addCell (r * numColumns + k);
        }
        panel.numRows = numRows;
        panel.numColumns = numColumns;
        for (int r = 0; r < numRows; ++r)
            for (int k = 0; k < numColumns; ++k)
            {
                const size_t i = (size_t) (r * numColumns + k);
                // Cells are read row by row at the same index. A shorter list or a -1 leaves that
                // cell empty as just rebuilt.
                if (i < cells.size() && cells[i] != -1)
                    panel.fillCell (r, k, {}, cells[i]);
            }
    }

    // The loop is bounded by both the panel's rows and the stored velocities, so a short velocity
    // list leaves the remaining rows as they are.
    for (int r = 0; r < panel.rows.size() && r < (int) velocities.size(); ++r)
    {
        panel.velocityBoxes[r]->setValue (velocities[(size_t) r], false);
        panel.rows[r]->velocity = velocities[(size_t) r];
        // Each row owns two entries, min then max: row 2 uses indices 4 and 5. When the values
        // were not kept the lists are empty, so rows keep their current volumes and release times.
        const auto pair = (size_t) r * 2;
        if (pair + 1 < fileVolumes.size())
        {
            panel.rows[r]->minVolume = fileVolumes[pair];
            panel.rows[r]->maxVolume = fileVolumes[pair + 1];
        }
        if (pair + 1 < fileReleaseTimes.size())
        {
            panel.rows[r]->minReleaseTime = fileReleaseTimes[pair];
            panel.rows[r]->maxReleaseTime = fileReleaseTimes[pair + 1];
        }
    }

    panel.maxVeloMin = maxVeloMin;
    panel.maxVeloMax = maxVeloMax;
    panel.minVeloMin = minVeloMin;
    panel.minVeloMax = minVeloMax;
    panel.presetCombo->setSelectedId (presetId, juce::dontSendNotification);
    panel.presetName = presetName;
    panel.refreshGrid();
    // Last: rebuilding the grid counts as an edit and clears them.
    panel.keepsFileVolumes = keepsFileVolumes;
    panel.keepsFileReleaseTimes = keepsFileReleaseTimes;
    panel.repaint();
}

bool PanelState::operator== (const PanelState& other) const
{
    // Every field counts, the kept file volumes and release times included. Two panels that look
    // the same but keep different file values are therefore unequal.
    return name == other.name && fileName == other.fileName && fileNameShown == other.fileNameShown
           && numRows == other.numRows && numColumns == other.numColumns && velocities == other.velocities
           && cells == other.cells && maxVeloMin == other.maxVeloMin && maxVeloMax == other.maxVeloMax
           && minVeloMin == other.minVeloMin && minVeloMax == other.minVeloMax && presetId == other.presetId
           && presetName == other.presetName && keepsFileVolumes == other.keepsFileVolumes
           && keepsFileReleaseTimes == other.keepsFileReleaseTimes && fileVolumes == other.fileVolumes
           && fileReleaseTimes == other.fileReleaseTimes;
}

size_t PanelState::approximateBytes() const
{
    // Text is counted in UTF-8 bytes, and vectors by element count times element size, ignoring
    // spare capacity. A 4 × 4 grid adds 16 velocity bytes and 64 cell bytes.
    const auto text = (size_t) name.getNumBytesAsUTF8() + fileName.size() + (size_t) fileNameShown.getNumBytesAsUTF8()
                      + (size_t) presetName.getNumBytesAsUTF8();
    return sizeof (PanelState) + text + velocities.size() * sizeof (float) + cells.size() * sizeof (int)
           + (fileVolumes.size() + fileReleaseTimes.size()) * sizeof (float);
}
