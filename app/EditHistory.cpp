#include "EditHistory.h"

#include <climits>

namespace
{
int bytesOf (const EditHistory::Snapshot& snapshot)
{
    size_t bytes = sizeof (snapshot);
    for (const auto& panel : snapshot.panels)
        bytes += panel.approximateBytes();
    return (int) std::min (bytes, (size_t) INT_MAX / 2);
}

/** One edit: the states before and after it. The edit itself has happened when the step is
    recorded, so the first perform does nothing. */
class SnapshotStep : public juce::UndoableAction
{
public:
    SnapshotStep (EditHistory::Snapshot beforeEdit, EditHistory::Snapshot afterEdit,
                  std::function<void (const EditHistory::Snapshot&)> restoreWith)
        : before (std::move (beforeEdit)), after (std::move (afterEdit)), restore (std::move (restoreWith))
    {
    }

    bool perform() override
    {
        if (firstPerform)
        {
            firstPerform = false;
            return true;
        }
        restore (after);
        return true;
    }

    bool undo() override
    {
        restore (before);
        return true;
    }

    int getSizeInUnits() override { return bytesOf (before) + bytesOf (after); }

private:
    EditHistory::Snapshot before, after;
    std::function<void (const EditHistory::Snapshot&)> restore;
    bool firstPerform = true;
};
} // namespace

EditHistory::EditHistory() = default;

EditHistory::~EditHistory()
{
    cancelPendingUpdate();
}

void EditHistory::reset()
{
    cancelPendingUpdate();
    undoManager.clearUndoHistory();
    if (capture)
        committed = capture();
    saved = committed.panels;
}

void EditHistory::markSaved()
{
    commitPending();
    // What was written is the panels as they are now, also a change that announced nothing
    // (the save itself computes the layers' volumes into the panels).
    saved = capture ? capture().panels : committed.panels;
}

void EditHistory::editHappened()
{
    triggerAsyncUpdate();
}

void EditHistory::selectionChanged()
{
    // The commit that follows finds the panels as they were and keeps only the selection.
    triggerAsyncUpdate();
}

void EditHistory::commitPending()
{
    handleUpdateNowIfNeeded();
}

void EditHistory::handleAsyncUpdate()
{
    commit();
}

void EditHistory::openGroup()
{
    ++openGroups;
}

void EditHistory::closeGroup()
{
    if (openGroups == 0 || --openGroups > 0)
        return;
    commitPending();
    commit();
}

void EditHistory::commit()
{
    if (! capture || openGroups > 0)
        return;
    auto now = capture();
    if (now.panels == committed.panels)
    {
        committed.selected = now.selected; // a new selection alone is no edit
        return;
    }
    undoManager.beginNewTransaction();
    undoManager.perform (new SnapshotStep (committed, now, [this] (const Snapshot& s) { restoreTo (s); }));
    committed = std::move (now);
}

void EditHistory::restoreTo (const Snapshot& snapshot)
{
    if (restore)
        restore (snapshot);
    // What the editor shows now; the edits the rebuilding announced are not new steps.
    cancelPendingUpdate();
    committed = capture ? capture() : snapshot;
}

bool EditHistory::undo()
{
    if (openGroups > 0 && onGroupInterrupted)
        onGroupInterrupted();
    commitPending();
    return undoManager.undo();
}

bool EditHistory::redo()
{
    if (openGroups > 0 && onGroupInterrupted)
        onGroupInterrupted();
    commitPending();
    return undoManager.redo();
}

bool EditHistory::hasUnsavedChanges()
{
    commitPending();
    // Read afresh: a change that announced nothing must not pass for saved work.
    return (capture ? capture().panels : committed.panels) != saved;
}
