#include "PanelStack.h"

#include "ArtListBox.h"
#include "InstrumentTransfer.h"

PanelStack::PanelStack (juce::Component& w, ArtListBox& list) : window (w), articulations (list)
{
    articulations.instrument = &names;
    articulations.setModel (&articulations);
}

void PanelStack::showSelected()
{
    const int row = articulations.getSelectedRow();
    current = panels.panels[row];
    panels.showOnly (row);
    if (onShownChanged)
        onShownChanged();
    if (current == nullptr)
        return;
    current->repaint (0, 0, 100000, 100000);
    current->refreshGrid();
}

void PanelStack::addPanel()
{
    panels.addArticulation (&window);
    current = panels.panels.getLast();
    articulations.updateContent();
    articulations.selectRow (articulations.getNumRows() - 1, false, true);
    // The list announces only a row that differs from the one selected before; the new panel
    // must show even when the row is the same.
    showSelected();
    // Nor does it draw a row again that keeps its number and selection (New Instrument: one
    // row before and after), though the row now names another panel.
    articulations.repaint();
}

void PanelStack::appendPanel()
{
    panels.addArticulation (&window);
}

void PanelStack::removePanel (int row)
{
    // The list's notification comes later, or not at all.
    if (current != nullptr && current == panels.panels[row])
        current = nullptr;
    panels.removeArticulation (row);
}

void PanelStack::removeAllPanels()
{
    current = nullptr;
    panels.removeAllArticulations();
}

void PanelStack::fillFrom (const CInstrument& instrument)
{
    removeAllPanels();
    {
        const Articulation::PresetWarningOnce warnOnce;
        for (const auto& articulation : instrument.articulations)
        {
            panels.addArticulation (&window);
            InstrumentTransfer::articulationToPanel (articulation, *panels.panels.getLast());
        }
    }

    current = panels.panels.getLast();
    articulations.updateContent();
    articulations.selectRow (articulations.getNumRows() - 1, false, true);
    // As in addPanel: an instrument with as many articulations as the one before selects the
    // same row, which the list does not announce.
    showSelected();
    articulations.repaint();
    relayout();
}

bool PanelStack::writeTo (CInstrument& instrument)
{
    return InstrumentTransfer::panelsToModel (panels.panels, instrument);
}

void PanelStack::layout (juce::Rectangle<int> newArea, int newWidth, int newHeight)
{
    area = newArea;
    width = newWidth;
    height = newHeight;
    relayout();
}

void PanelStack::relayout()
{
    panels.viewArea = area;
    panels.resizeView (width - 230, height - 157);
    if (current != nullptr)
    {
        current->refreshGrid();
        current->repaint();
    }
    panels.resizeView (width - 230, height - 157);
}
