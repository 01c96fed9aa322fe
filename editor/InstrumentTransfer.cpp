/*
 * Moves articulations between the editor's panels and the core model. fitsEditor checks a model
 * against the panel limits before it is shown. articulationToPanel rebuilds a panel's rows, cells
 * and release values from one articulation. panelToArticulation and panelsToModel go the other
 * way, through PanelGrid and the core grid's Complete and FillArticulation. The panel's
 * keepsFileVolumes and keepsFileReleaseTimes flags, set after loading, decide whether a save
 * writes the file's own values or the ones the rules derive.
 */
#include "InstrumentTransfer.h"

#include "Articulation.h"
#include "PanelGrid.h"
#include "UserDialogs.h"

#include <climits>

namespace
{
// Quotes the name for messages; an unnamed articulation is numbered from 1, so index 0 reads
// "articulation 1".
juce::String nameOf (const CInstrumentArticulation& articulation, size_t index)
{
    const auto name = juce::String::fromUTF8 (articulation.name.c_str());
    return name.isNotEmpty() ? "\"" + name + "\"" : "articulation " + juce::String ((juce::int64) index + 1);
}

// Returns the columns a panel needs: the largest wave count of any layer, or 0 when there are no
// layers.
size_t widestLayer (const CInstrumentArticulation& articulation)
{
    size_t columns = 0;
    for (const auto& layer : articulation.layers)
        columns = std::max (columns, (size_t) layer.ReplyMultyWavesCount());
    return columns;
}
} // namespace

bool InstrumentTransfer::fitsEditor (const CInstrument& model, juce::String& reason)
{
    const auto& articulations = model.articulations;
    if (articulations.size() > kMaxArticulations)
    {
        reason = "It has " + juce::String ((juce::int64) articulations.size()) + " articulations; the editor shows at most "
                 + juce::String ((juce::int64) kMaxArticulations) + ".";
        return false;
    }

    // Each grid counts as layers times its widest layer, as a panel shows it: 3 layers whose
    // widest has 8 samples count 24, even if the other layers are shorter.
    size_t cells = 0;
    for (size_t i = 0; i < articulations.size(); ++i)
    {
        const auto& articulation = articulations[i];
        const size_t layers = articulation.layers.size();
        const size_t columns = widestLayer (articulation);
        // The first articulation over a limit sets reason and ends the check.
        if (layers > (size_t) Articulation::kMaxRows)
        {
            reason = "Its " + nameOf (articulation, i) + " has " + juce::String ((juce::int64) layers)
                     + " velocity layers; the editor shows at most " + juce::String (Articulation::kMaxRows) + ".";
            return false;
        }
        if (columns > (size_t) Articulation::kMaxColumns)
        {
            reason = "Its " + nameOf (articulation, i) + " has a layer of " + juce::String ((juce::int64) columns)
                     + " samples; the editor shows at most " + juce::String (Articulation::kMaxColumns) + ".";
            return false;
        }
        cells += layers * columns;
    }
    if (cells > kMaxCells)
    {
        reason = "Its grids have " + juce::String ((juce::int64) cells) + " cells in all; the editor shows at most "
                 + juce::String ((juce::int64) kMaxCells) + ".";
        return false;
    }
    return true;
}

bool InstrumentTransfer::panelsToModel (const juce::OwnedArray<Articulation>& panels, CInstrument& model)
{
    auto& articulations = model.articulations;
    // The model's articulations are replaced, one per panel, in panel order.
    articulations.clear();
    articulations.resize ((size_t) panels.size());

    for (int i = 0; i < panels.size(); ++i)
    {
        auto& articulation = articulations[(size_t) i];
        panelToArticulation (*panels[i], articulation);

        // Once for every layer above the bottom one that plays from velocity 0.
        const auto& rows = panels[i]->rows;
        // Rows are top first, so rows[size - 1 - j] is layer j. j starts at 1 because the bottom
        // layer may play from 0; with 3 rows, rows 1 and 0 are checked.
        for (int j = 1; j < rows.size(); ++j)
        {
            if (rows[rows.size() - 1 - j]->velocity != 0.0f)
                continue;
            const bool proceed = UserDialogs::get().askYesNo (
                juce::MessageBoxIconType::WarningIcon, {},
                "You're about to save an instrument with zero layer velocity, proceed?", "Yes", "No");
            // The first "No" returns false at once, and later panels are not converted.
            if (! proceed)
                return false;
        }
    }
    return true;
}

void InstrumentTransfer::panelToArticulation (Articulation& panel, CInstrumentArticulation& articulation)
{
    // Resets the articulation so that no earlier values survive in fields the grid leaves alone.
    articulation = CInstrumentArticulation();

    // The volumes come from the cells' levels, unless the panel still shows a file's layers
    // untouched: then the file's own volumes are written back, and its release times likewise.
    auto grid = PanelGrid::read (panel, panel.keepsFileVolumes, panel.keepsFileReleaseTimes);
    // Complete runs before writeVolumes so the panel receives the volumes the rules derived.
    grid.Complete();
    if (! panel.keepsFileVolumes)
        PanelGrid::writeVolumes (grid, panel);
    grid.FillArticulation (articulation);

    // An unrenamed articulation saves the file's own name bytes rather than a converted copy.
    articulation.name = panel.articulationName == panel.fileNameShown ? panel.fileName
                                                                      : panel.articulationName.toStdString();
}

void InstrumentTransfer::articulationToPanel (const CInstrumentArticulation& articulation, Articulation& panel)
{
    const int layerCount = juce::jmin ((int) articulation.layers.size(), Articulation::kMaxRows);
    const int columns = juce::jmin ((int) widestLayer (articulation), Articulation::kMaxColumns);

    // The panel is emptied and its counts zeroed before it is rebuilt.
    panel.rows.clear();
    panel.velocityBoxes.clear();
    panel.numRows = 0;
    panel.numColumns = 0;
    panel.articulationName = juce::String::fromUTF8 (articulation.name.data(), (int) articulation.name.size());
    panel.fileName = articulation.name;
    panel.fileNameShown = panel.articulationName;

    // The release values are the file's: the articulation-wide pair is the top one, layer 0
    // holds the bottom one. A matching preset is only selected, so that a user-edited preset
    // file, or none at all, cannot change what the next save writes.
    panel.maxVeloMin = articulation.ReplyMinReleaseTime();
    panel.maxVeloMax = articulation.ReplyMaxReleaseTime();
    // With no layers, the lower release pair keeps its previous values.
    if (layerCount > 0)
    {
        panel.minVeloMin = articulation.layers[0].minReleaseTime;
        panel.minVeloMax = articulation.layers[0].maxReleaseTime;
    }
    panel.selectPresetMatchingValues();

    // The counts are set here, not through the boxes' messages, which arrive later.
    panel.rowsBox->setValue ((float) layerCount, false);
    panel.columnsBox->setValue ((float) columns, false);
    for (int r = 0; r < layerCount; ++r)
    {
        // Rows are inserted top to bottom, with cells numbered across then down from 0 to
        // layerCount * columns - 1.
        panel.insertRow (r);
        for (int k = 0; k < columns; ++k)
            panel.rows[r]->addCell (r * columns + k);
    }
    panel.numRows = layerCount;
    panel.numColumns = columns;

    for (int j = 0; j < layerCount; ++j)
    {
        const auto& layer = articulation.layers[(size_t) j];
        // Layer j goes to row layerCount - 1 - j: with 4 layers, layer 0 lands in row 3, the
        // bottom one.
        const int rowIndex = layerCount - 1 - j;
        auto* row = panel.rows[rowIndex];
        panel.velocityBoxes[rowIndex]->setValue ((float) layer.minVelocity, false);
        // The row takes its velocity from the box after setValue, so the row and its box agree.
        row->velocity = panel.velocityBoxes[rowIndex]->value;
        row->minVolume = layer.minVolume;
        row->maxVolume = layer.maxVolume;
        row->minReleaseTime = layer.minReleaseTime;
        row->maxReleaseTime = layer.maxReleaseTime;

        // A layer narrower than the grid leaves its extra cells empty; a wider one is cut at
        // columns.
        const auto slots = juce::jmin ((int) layer.ReplyMultyWavesCount(), columns);
        for (int k = 0; k < slots; ++k)
        {
            const auto index = layer.multyWaves[(size_t) k].ReplyWaveDataIdxByNumber (0);
            // Only each cell's first wave is shown. The empty marker, or an index beyond int,
            // leaves the cell empty (-1).
            panel.fillCell (rowIndex, k, {}, index == kEmptyWaveIdx || index > (unsigned long) INT_MAX ? -1 : (int) index);
        }
    }

    panel.refreshGrid();
    // Set after the cells are filled, these flags make the next save write the file's volumes and
    // release times back until the layers are edited.
    panel.keepsFileVolumes = true;
    panel.keepsFileReleaseTimes = true;
}
