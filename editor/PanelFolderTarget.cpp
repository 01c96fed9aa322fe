/*
 * Lets a panel's whole grid take folders from either kind of drag: an in-app drag gives its paths
 * through DroppedFolders::pathsOf, a system drag gives its file list, and DroppedFolders::in
 * narrows both to folders. The target is interested only when at least one folder is left.
 */
#include "PanelFolderTarget.h"

#include "Articulation.h"
#include "DroppedFolders.h"

PanelFolderTarget::PanelFolderTarget (Articulation& p) : panel (p) {}

bool PanelFolderTarget::isInterestedInDragSource (const SourceDetails& details)
{
    return ! DroppedFolders::in (DroppedFolders::pathsOf (details)).isEmpty();
}

void PanelFolderTarget::itemDropped (const SourceDetails& details)
{
    fill (DroppedFolders::in (DroppedFolders::pathsOf (details)));
}

bool PanelFolderTarget::isInterestedInFileDrag (const juce::StringArray& files)
{
    return ! DroppedFolders::in (files).isEmpty();
}

void PanelFolderTarget::filesDropped (const juce::StringArray& files, int, int)
{
    fill (DroppedFolders::in (files));
}

void PanelFolderTarget::fill (const juce::StringArray& folders)
{
    // A panel holds one articulation: the first folder fills it, as on a cell.
    if (! folders.isEmpty())
        panel.fillCells (0, folders[0].quoted(), -1);
}
