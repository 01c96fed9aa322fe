#include "ArticulationCommands.h"

#include "ArtListBox.h"
#include "FolderDrop.h"
#include "FolderMapper.h"
#include "PanelStack.h"
#include "SampleDrops.h"
#include "UserDialogs.h"

ArticulationCommands::ArticulationCommands (PanelStack& p, EditHistory& h, UserDialogs& d, SampleDrops& s)
    : panels (p), history (h), dialogs (d), drops (s)
{
    panels.list().onFoldersDropped = [this] (const juce::StringArray& folders) { dropFolders (folders); };
    drops.onStarted = [this] { history.openGroup(); };
    drops.onFinished = [this] { history.closeGroup(); };
    // An undo in the middle of a drop undoes the whole drop: the samples still on their way stay out.
    history.onGroupInterrupted = [this] { drops.cancelAll(); };
}

void ArticulationCommands::dropFolders (const juce::StringArray& folders)
{
    juce::StringArray problems;
    SampleDrops::Drop drop;
    auto& stack = panels.stack();
    const int firstNew = stack.panels.size();
    for (const auto& folder : folders)
    {
        CSampleMapping mapping;
        std::string problem;
        if (! FolderMapper::map (folder.toStdString(), mapping, problem))
        {
            problems.add (juce::String::fromUTF8 (problem.c_str()));
            continue;
        }
        const Articulation::PresetWarningOnce warnOnce;
        for (const auto& articulation : mapping.articulations)
        {
            panels.appendPanel();
            FolderDrop::layOut (*stack.panels.getLast(), articulation, drop);
        }
    }
    if (! problems.isEmpty())
        dialogs.showMessage (juce::MessageBoxIconType::WarningIcon, "Instrument Editor",
                             "Nothing was made of:\n\n" + problems.joinIntoString ("\n"));
    if (stack.panels.size() == firstNew)
        return;

    auto& list = panels.list();
    list.updateContent();
    list.selectRow (firstNew, false, true);
    panels.showSelected();
    list.repaint();
    history.editHappened();
    drops.start (std::move (drop));
}

void ArticulationCommands::addArticulation()
{
    panels.addPanel();
    history.editHappened();
}

void ArticulationCommands::deleteSelectedArticulation()
{
    auto& list = panels.list();
    panels.removePanel (list.getSelectedRow());
    list.updateContent();

    if (list.getSelectedRow() < 0)
        list.selectRow (panels.stack().panels.size() - 1, false, true);
    // JUCE sends no selection message when the selected index is still valid: the list would
    // highlight the next articulation while the old panel stayed in front.
    panels.showSelected();
    // The pool keeps the samples of the deleted panel: an undo may bring them back, and a
    // save writes only the samples that cells use.
    history.editHappened();
}

void ArticulationCommands::moveSelectedArticulation (int direction)
{
    auto& stack = panels.stack();
    auto& list = panels.list();
    const int row = list.getSelectedRow();
    if (direction < 0 && row < 1)
        return;
    if (direction > 0 && row >= stack.panels.size() - 1)
        return;

    const int target = row + direction;
    stack.moveArticulation (row, target);
    list.repaint();
    list.selectRow (target, false, true);
    panels.showSelected();
    history.editHappened();
}

void ArticulationCommands::emptySelectedCell()
{
    auto* shown = panels.shown();
    if (shown == nullptr || shown->selectedSlot < 0)
        return;
    shown->fillCells (shown->selectedSlot, {}, -1);
}

EditHistory::Snapshot ArticulationCommands::captureEditor() const
{
    EditHistory::Snapshot snapshot;
    for (auto* panel : panels.stack().panels)
        snapshot.panels.push_back (PanelState::capture (*panel));
    snapshot.selected = panels.list().getSelectedRow();
    return snapshot;
}

void ArticulationCommands::restoreEditor (const EditHistory::Snapshot& snapshot)
{
    auto& list = panels.list();
    auto& shownPanels = panels.stack().panels;
    const Articulation::PresetWarningOnce warnOnce;
    while (shownPanels.size() > (int)snapshot.panels.size())
        panels.removePanel (shownPanels.size() - 1);
    while (shownPanels.size() < (int)snapshot.panels.size())
        panels.appendPanel();

    // Only the panels that differ are rebuilt: an undo in a large instrument stays quick.
    for (int i = 0; i < shownPanels.size(); ++i)
        if (PanelState::capture (*shownPanels[i]) != snapshot.panels[(size_t)i])
            snapshot.panels[(size_t)i].applyTo (*shownPanels[i]);

    list.updateContent();
    const int selected = juce::jlimit (-1, shownPanels.size() - 1, snapshot.selected);
    if (selected >= 0)
        list.selectRow (selected, false, true);
    else
        list.deselectAllRows();
    panels.showSelected();
    list.repaint();
}
