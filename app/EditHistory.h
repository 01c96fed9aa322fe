#pragma once

#include "PanelState.h"

#include <functional>
#include <vector>

/**
    Undo and redo for every edit of the instrument, and whether it differs from what was last
    opened or saved. Edits are not described one by one: after any edit the whole editor state
    is captured (a few bytes per cell) and, when it differs from the last one, becomes one undo
    step. Edits announced together, such as the cells of a multi-file drop, make one step.
*/
class EditHistory : private juce::AsyncUpdater
{
public:
    /** What the editor shows: every panel, in order, and the selected articulation. */
    struct Snapshot
    {
        std::vector<PanelState> panels;
        int selected = -1;
    };

    /** How the history reads and rebuilds the editor; both set by the owner. */
    std::function<Snapshot()> capture;
    std::function<void (const Snapshot&)> restore;

    EditHistory();
    ~EditHistory() override;

    /** Forgets every step; the current state is what was opened or saved. */
    void reset();
    /** The current state is now what is on disk. */
    void markSaved();
    /** Something may have changed; the step is taken once the current message is handled. */
    void editHappened();
    /** Another articulation is shown: no edit, but the next step must remember it, so that
        undoing that step shows the articulation the edit was made in. */
    void selectionChanged();
    /** Takes a step announced but not yet taken (before an undo, a save, a question). */
    void commitPending();

    /** Until the matching closeGroup, edits make no step; then everything since the last step
        becomes one (a drop whose cells fill over many messages). Groups nest. */
    void openGroup();
    void closeGroup();
    /** An undo or redo while a group is open calls this first; the owner ends the work that
        opened the group (which closes it), so that the undo takes the whole of it. */
    std::function<void()> onGroupInterrupted;

    bool undo();
    bool redo();
    bool canUndo() const { return undoManager.canUndo(); }
    bool canRedo() const { return undoManager.canRedo(); }
    bool hasUnsavedChanges();

    juce::UndoManager undoManager { 64 * 1024 * 1024, 30 };

private:
    void handleAsyncUpdate() override;
    void commit();
    void restoreTo (const Snapshot& snapshot);

    Snapshot committed;
    std::vector<PanelState> saved;
    int openGroups = 0;
};
