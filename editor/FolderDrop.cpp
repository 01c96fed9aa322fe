#include "FolderDrop.h"

#include "Articulation.h"
#include "ArticulationGrid.h"
#include "CellDrop.h"
#include "FolderMapper.h"
#include "InstrumentTransfer.h"
#include "LayerOrder.h"
#include "PanelGrid.h"

#include <algorithm>

void FolderDrop::layOut (Articulation& panel, const MappedArticulation& mapped, SampleDrops::Drop& drop)
{
    size_t widest = 0;
    for (const auto& layer : mapped.layers)
        widest = std::max (widest, layer.cells.size());
    const auto layers = std::min (mapped.layers.size(), (size_t) Articulation::kMaxRows);
    const auto columns = std::min (widest, (size_t) Articulation::kMaxColumns);

    // An empty grid of the mapping's size through the core's rules (the "Auto" velocities),
    // shown as a file's articulation is shown; the cells fill as their samples arrive.
    CArticulationGrid grid;
    grid.columns = columns;
    grid.release = { panel.maxVeloMin, panel.maxVeloMax, panel.minVeloMin, panel.minVeloMax };
    grid.rows.resize (layers);
    for (auto& row : grid.rows)
        row.cells.resize (columns);
    grid.Complete();
    CInstrumentArticulation articulation;
    grid.FillArticulation (articulation);
    articulation.name = mapped.name;
    InstrumentTransfer::articulationToPanel (articulation, panel);
    // Volumes and release times are the rules' own at the next save, as for a grid filled by hand.
    panel.layersEdited();

    for (size_t i = 0; i < mapped.layers.size(); ++i)
    {
        const auto& cells = mapped.layers[i].cells;
        for (size_t k = 0; k < cells.size(); ++k)
        {
            if (cells[k].file.empty())
                continue;
            const auto path = juce::String::fromUTF8 (cells[k].file.c_str());
            if (i >= layers || k >= columns)
                drop.refused.add (juce::File (path).getFileName() + ": the grid has no room for it");
            else
                drop.add (panel, (int) (layers - 1 - i), (int) k, path);
        }
    }
    if (mapped.orderByLevel)
        drop.orderByLevel.push_back (&panel);
}

void FolderDrop::ontoPanel (Articulation& panel, const juce::File& folder, SampleDrops& drops)
{
    MappedArticulation mapped;
    std::string problem;
    if (! FolderMapper::mapAsOneArticulation (folder.getFullPathName().toStdString(), mapped, problem))
    {
        SampleDrops::tellUser ({ folder.getFileName() + ": " + juce::String::fromUTF8 (problem.c_str()) }, {});
        return;
    }
    SampleDrops::Drop drop;
    layOut (panel, mapped, drop);
    drops.start (std::move (drop));
}

void FolderDrop::orderRowsByLevel (Articulation& panel)
{
    // The grid's rows are top first; the layers softest first: layer i is row n - 1 - i.
    const auto grid = PanelGrid::read (panel, false, false);
    const int n = (int) grid.rows.size();
    std::vector<CLayerOrder::LayerSamples> layers;
    for (int i = 0; i < n; ++i)
        layers.push_back (grid.rows[(size_t) (n - 1 - i)].cells);

    const auto order = CLayerOrder::ByLevel (layers);
    bool moved = false;
    for (size_t j = 0; j < order.size(); ++j)
        moved = moved || order[j] != j;
    if (! moved)
        return;

    panel.cellsEdited();
    for (int j = 0; j < n; ++j)
    {
        const auto& cells = layers[order[(size_t) j]];
        for (int k = 0; k < (int) cells.size(); ++k)
            CellDrop::put (panel, n - 1 - j, k, cells[(size_t) k].waveIdx == kEmptyWaveIdx ? -1 : (int) cells[(size_t) k].waveIdx);
    }
}
