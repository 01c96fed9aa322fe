#include "CellDrop.h"

#include "Articulation.h"
#include "UserDialogs.h"

void CellDrop::fill (Articulation& panel, int startSlot, const juce::String& description, int waveIndex)
{
    juce::StringArray tokens;
    tokens.addTokens (description, true);

    const int cellCount = panel.numRows * panel.numColumns;
    auto cellAt = [&panel, cellCount] (int slot) -> SampleCell*
    {
        if (slot < 0 || slot >= cellCount)
            return nullptr;
        auto* row = panel.rows[slot / panel.numColumns];
        return row != nullptr ? row->cells[slot % panel.numColumns] : nullptr;
    };

    if (tokens.isEmpty())
    {
        if (auto* cell = cellAt (startSlot))
            cell->setCellInfoFromInstrument (waveIndex, juce::String());
        return;
    }

    juce::StringArray refused;
    int slot = startSlot;
    for (const auto& token : tokens)
    {
        const auto text = token.trim().unquoted();
        if (auto* cell = cellAt (slot))
        {
            juce::String why;
            if (waveIndex != -1)
                cell->setCellInfoFromInstrument (waveIndex, text);
            else if (! cell->setCellInfos (text, &why))
                refused.add (juce::File (text).getFileName() + ": " + why);
        }
        ++slot;
    }

    // One message for the whole drop, so that a folder of odd files is not a row of boxes.
    if (! refused.isEmpty())
        UserDialogs::get().showMessage (juce::MessageBoxIconType::WarningIcon, "Instrument Editor",
                                        juce::String (refused.size() == 1 ? "This file was" : "These files were")
                                            + " not put into the grid:\n\n" + refused.joinIntoString ("\n"));
}
