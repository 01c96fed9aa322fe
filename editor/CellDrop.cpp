/*
 * Places what was dropped on a panel into its cells. fill splits the drop description into tokens
 * and takes one of four paths. An empty description or a moved pool sample sets cells straight
 * from the instrument. Without a host loader, files are read at once. A dropped folder goes to
 * FolderDrop for the whole panel. Otherwise existing files are queued in a SampleDrops::Drop for
 * the loader, while other tokens are tried on their cells at once.
 */
#include "CellDrop.h"

#include "Articulation.h"
#include "ArticulationHost.h"
#include "FolderDrop.h"
#include "SampleDrops.h"
#include "UserDialogs.h"

namespace
{
// Slots run across, then down: with 4 columns, slot 9 is row 2, column 1. A slot out of range or a
// missing row gives null, so extra tokens are skipped.
SampleCell* cellAt (Articulation& panel, int slot)
{
    if (slot < 0 || slot >= panel.numRows * panel.numColumns)
        return nullptr;
    auto* row = panel.rows[slot / panel.numColumns];
    return row != nullptr ? row->cells[slot % panel.numColumns] : nullptr;
}

/** A host without a loader (a panel on its own) reads the files at once. */
void fillAtOnce (Articulation& panel, int startSlot, const juce::StringArray& tokens)
{
    juce::StringArray refused;
    int slot = startSlot;
    for (const auto& token : tokens)
    {
        const auto text = token.trim().unquoted();
        juce::String why;
        // The slot advances even where there is no cell, so each token keeps its own position.
        if (auto* cell = cellAt (panel, slot++))
            if (! cell->setCellInfos (text, &why))
                refused.add (juce::File (text).getFileName() + ": " + why);
    }
    // All refusals go to the user in one message after the loop.
    SampleDrops::tellUser (refused, {});
}
} // namespace

void CellDrop::fill (Articulation& panel, int startSlot, const juce::String& description, int waveIndex)
{
    juce::StringArray tokens;
    tokens.addTokens (description, true);

    if (tokens.isEmpty())
    {
        // An empty description puts the pool sample into the start cell with empty text.
        if (auto* cell = cellAt (panel, startSlot))
            cell->setCellInfoFromInstrument (waveIndex, juce::String());
        return;
    }
    // A moved pool sample fills a cell for each token from startSlot, all with the same waveIndex.
    if (waveIndex != -1)
    {
        for (int i = 0; i < tokens.size(); ++i)
            if (auto* cell = cellAt (panel, startSlot + i))
                cell->setCellInfoFromInstrument (waveIndex, tokens[i].trim().unquoted());
        return;
    }

    auto* drops = panel.mainComponent != nullptr ? panel.mainComponent->sampleDrops() : nullptr;
    if (drops == nullptr)
    {
        fillAtOnce (panel, startSlot, tokens);
        return;
    }

    // A folder holds one articulation's samples: they fill the whole panel.
    for (const auto& token : tokens)
    {
        const juce::File folder (token.trim().unquoted());
        // Only the first token that is an absolute path to a directory is used, and the other
        // tokens of the drop are ignored.
        if (juce::File::isAbsolutePath (token.trim().unquoted()) && folder.isDirectory())
        {
            FolderDrop::ontoPanel (panel, folder, *drops);
            return;
        }
    }

    // Sample files are read off the message thread; what is plainly no file is told at once.
    SampleDrops::Drop drop;
    int slot = startSlot;
    for (const auto& token : tokens)
    {
        auto* cell = cellAt (panel, slot++);
        if (cell == nullptr)
            continue;
        const auto text = token.trim().unquoted();
        if (juce::File::isAbsolutePath (text) && juce::File (text).existsAsFile())
        {
            // The loader gets the cell's row and column from its slot number. Until the read
            // finishes, the cell shows a reading notice.
            drop.add (panel, cell->slotNumber / panel.numColumns, cell->slotNumber % panel.numColumns, text);
            cell->displayText = "reading " + juce::File (text).getFileName() + " ...";
            cell->repaint();
            continue;
        }
        juce::String why;
        // A token that is no existing file goes to the cell now, and any refusal joins the drop's
        // message.
        if (! cell->setCellInfos (text, &why))
            drop.refused.add (juce::File (text).getFileName() + ": " + why);
    }
    drops->start (std::move (drop));
}

void CellDrop::put (Articulation& panel, int row, int column, int waveIndex)
{
    // The level is zeroed only for an emptied cell, and only when that row and column exist.
    panel.fillCell (row, column, {}, waveIndex);
    auto* sampleRow = panel.rows[row];
    auto* cell = sampleRow != nullptr ? sampleRow->cells[column] : nullptr;
    if (cell != nullptr && waveIndex < 0)
        cell->level = 0.0f;
}
