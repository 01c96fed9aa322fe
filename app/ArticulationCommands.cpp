#include "ArticulationCommands.h"

#include "ArtListBox.h"
#include "Articulation.h"
#include "Instrument.h"
#include "MainComponent.h"
#include "UserDialogs.h"

void ArticulationCommands::addArticulation()
{
    auto& stack = *window.articulationStack;
    auto& list = *window.articulationList;
    stack.addArticulation (&window);
    window.currentArticulation = stack.panels.getLast();
    list.updateContent();
    list.selectRow (list.getNumRows() - 1, false, true);
    window.history.editHappened();
}

void ArticulationCommands::deleteSelectedArticulation()
{
    auto& stack = *window.articulationStack;
    auto& list = *window.articulationList;
    const int row = list.getSelectedRow();
    // The pointer must never outlive its panel: the list's notification comes later, or not at all.
    if (window.currentArticulation != nullptr && window.currentArticulation == stack.panels[row])
        window.currentArticulation = nullptr;
    stack.removeArticulation (row);
    list.updateContent();

    if (list.getSelectedRow() < 0)
        list.selectRow (stack.panels.size() - 1, false, true);
    // JUCE sends no selection message when the selected index is still valid: the list would
    // highlight the next articulation while the old panel stayed in front.
    window.articulationSelectionChanged();
    // The pool keeps the samples of the deleted panel: an undo may bring them back, and a
    // save writes only the samples that cells use.
    window.history.editHappened();
}

void ArticulationCommands::confirmDeleteSelectedArticulation()
{
    auto& stack = *window.articulationStack;
    auto& list = *window.articulationList;
    const int row = list.getSelectedRow();
    auto* panel = stack.panels[row];
    if (panel == nullptr)
        return;
    if (UserDialogs::get().askOkCancel (juce::MessageBoxIconType::QuestionIcon, "Instrument Editor",
                                        "Delete the articulation \"" + panel->articulationName + "\"?"))
        deleteSelectedArticulation();
}

void ArticulationCommands::moveSelectedArticulation (int direction)
{
    auto& stack = *window.articulationStack;
    auto& list = *window.articulationList;
    const int row = list.getSelectedRow();
    if (direction < 0 && row < 1)
        return;
    if (direction > 0 && row >= stack.panels.size() - 1)
        return;

    const int target = row + direction;
    stack.moveArticulation (row, target);
    list.repaint();
    list.selectRow (target, false, true);
    window.articulationSelectionChanged();
    window.history.editHappened();
}

void ArticulationCommands::emptySelectedCell()
{
    if (window.currentArticulation == nullptr || window.currentArticulation->selectedSlot < 0)
        return;
    window.currentArticulation->fillCells (window.currentArticulation->selectedSlot, {}, -1);
}

EditHistory::Snapshot ArticulationCommands::captureEditor() const
{
    auto& stack = *window.articulationStack;
    auto& list = *window.articulationList;
    EditHistory::Snapshot snapshot;
    for (auto* panel : stack.panels)
        snapshot.panels.push_back (PanelState::capture (*panel));
    snapshot.selected = list.getSelectedRow();
    return snapshot;
}

void ArticulationCommands::restoreEditor (const EditHistory::Snapshot& snapshot)
{
    auto& stack = *window.articulationStack;
    auto& list = *window.articulationList;
    auto& panels = stack.panels;
    const Articulation::PresetWarningOnce warnOnce;
    while (panels.size() > (int)snapshot.panels.size())
    {
        if (window.currentArticulation == panels.getLast())
            window.currentArticulation = nullptr;
        stack.removeArticulation (panels.size() - 1);
    }
    while (panels.size() < (int)snapshot.panels.size())
        stack.addArticulation (&window);

    // Only the panels that differ are rebuilt: an undo in a large instrument stays quick.
    for (int i = 0; i < panels.size(); ++i)
        if (PanelState::capture (*panels[i]) != snapshot.panels[(size_t)i])
            snapshot.panels[(size_t)i].applyTo (*panels[i]);

    list.updateContent();
    const int selected = juce::jlimit (-1, panels.size() - 1, snapshot.selected);
    if (selected >= 0)
        list.selectRow (selected, false, true);
    else
        list.deselectAllRows();
    window.articulationSelectionChanged();
    list.repaint();
}
