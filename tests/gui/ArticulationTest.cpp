/*
 * Tests the Articulation panel's grid. After every resize, insert, delete or refresh, the row and
 * cell counts, row-major slot numbers, layout rectangles and count boxes must agree. Velocity
 * boxes must stay strictly decreasing, Auto must spread them evenly, and the volume law must
 * derive each row's minimum and maximum volume from cell levels and velocities. Changes made
 * through a count box with notification reach the grid only after the message loop runs, so those
 * tests wait with pumpUntil. Direct calls such as resizeGrid, insertRow with refreshGrid, and
 * deleteRow are checked straight away.
 */
#include "GuiFixtures.h"
#include "Articulation.h"
#include "GuiTestHelpers.h"
#include "ScriptedDialogs.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{
using GuiTest::ScopedPresetFile;

// Reads the velocity boxes in row order, so a literal such as { 93, 62, 31, 0 } is compared from
// the top row down.
std::vector<float> velocities (const Articulation& panel)
{
    std::vector<float> values;
    for (auto* box : panel.velocityBoxes)
        values.push_back (box->value);
    return values;
}

// Collects each velocity box's visibility in row order; in every grid checked here only the bottom
// row's box is hidden.
std::vector<bool> boxVisibility (const Articulation& panel)
{
    std::vector<bool> visible;
    for (auto* box : panel.velocityBoxes)
        visible.push_back (box->isVisible());
    return visible;
}

// Grid invariants that hold after every refresh.
void expectConsistentGrid (Articulation& panel, int rows, int columns)
{
    // Checks the layout rules as well as the counts: row r sits in a 50-pixel strip from y = 55
    // and its velocity box at (10, 90 + 50r). For row 2 that is a strip at y = 155 and a box at
    // (10, 190, 40, 20). The animator's destination is read instead of the current bounds, so a
    // row still moving counts at its target.
    EXPECT_EQ (panel.numRows, rows);
    EXPECT_EQ (panel.numColumns, columns);
    // ASSERT stops this helper before the loop below indexes past the end of a list that is too
    // short.
    ASSERT_EQ (panel.rows.size(), rows);
    ASSERT_EQ (panel.velocityBoxes.size(), rows);
    for (int r = 0; r < rows; ++r)
    {
        auto* row = panel.rows[r];
        EXPECT_EQ (row->rowIndex, r);
        ASSERT_EQ (row->cells.size(), columns) << "row " << r;
        for (int c = 0; c < columns; ++c)
            EXPECT_EQ (row->cells[c]->slotNumber, r * columns + c) << "row " << r << " column " << c;
        EXPECT_EQ (panel.animator.getComponentDestination (row), juce::Rectangle<int> (0, 55 + 50 * r, panel.getWidth(), 50));
        EXPECT_EQ (panel.velocityBoxes[r]->getBounds(), juce::Rectangle<int> (10, 90 + 50 * r, 40, 20));
    }
}

class ArticulationTest : public ::testing::Test
{
protected:
    // Pumps messages so start-up work the panel queued has run before any test looks at it.
    ArticulationTest() { GuiTest::pump (20); }

    // Declared before the panel, so the preset file and the dialogs are built before it and
    // destroyed after it.
    ScopedPresetFile presets;
    ScriptedDialogs dialogs;
    Articulation panel { nullptr };
};
} // namespace

TEST_F (ArticulationTest, NewPanelHasFourRowsOfOneCellWithEvenVelocities)
{
    expectConsistentGrid (panel, 4, 1);
    // Each value is the one below plus a fixed step, here 31 for four rows, and the bottom row is
    // 0.
    EXPECT_EQ (velocities (panel), (std::vector<float> { 93, 62, 31, 0 }));
    EXPECT_EQ (boxVisibility (panel), (std::vector<bool> { true, true, true, false }));
    EXPECT_FLOAT_EQ (panel.rowsBox->value, 4.0f);
    EXPECT_FLOAT_EQ (panel.columnsBox->value, 1.0f);
    EXPECT_TRUE (panel.playOnClickToggle->getToggleState());
    EXPECT_FALSE (panel.useVelocityToggle->getToggleState());
    EXPECT_EQ (panel.articulationName, "Articulation ");
    EXPECT_FLOAT_EQ (panel.maxVeloMin, 0.3f);
    EXPECT_FLOAT_EQ (panel.maxVeloMax, 1.0f);
    EXPECT_FLOAT_EQ (panel.minVeloMin, 0.3f);
    EXPECT_FLOAT_EQ (panel.minVeloMax, 0.5f);
    // Without a main window the panel fills a viewport of the window's start-up size.
    EXPECT_EQ (panel.getWidth(), 800 - 230);
    // With the start-up size of 800 by 627, the panel is 570 wide and 470 high.
    EXPECT_EQ (panel.getHeight(), 627 - 157);
    EXPECT_EQ (dialogs.calls.size(), 0u);
}

TEST_F (ArticulationTest, RowsBoxAddsEmptyRowsAtTheBottom)
{
    // The grid follows the box asynchronously, hence the wait for six rows before anything is
    // checked.
    panel.rowsBox->setValue (6.0f, true);
    ASSERT_TRUE (GuiTest::pumpUntil ([this] { return panel.rows.size() == 6; }));

    expectConsistentGrid (panel, 6, 1);
    // New rows appear at the bottom with velocity 0.
    EXPECT_EQ (velocities (panel), (std::vector<float> { 93, 62, 31, 0, 0, 0 }));
    // The former bottom box shows again; only the new last one is hidden.
    EXPECT_EQ (boxVisibility (panel), (std::vector<bool> { true, true, true, true, true, false }));
    // Height is the larger of the viewport's 470 and 55 + 50 per row + 5: six rows give 360, so
    // 470 stays.
    EXPECT_EQ (panel.getHeight(), 627 - 157) << "six rows fit the viewport: nothing to scroll";
    panel.rowsBox->setValue (10.0f, true);
    ASSERT_TRUE (GuiTest::pumpUntil ([this] { return panel.rows.size() == 10; }));
    // Ten rows give 55 + 500 + 5 = 560, which is more than 470.
    EXPECT_EQ (panel.getHeight(), 55 + 50 * 10 + 5) << "a taller grid makes the panel as tall as its rows";

    panel.rowsBox->setValue (3.0f, true);
    ASSERT_TRUE (GuiTest::pumpUntil ([this] { return panel.rows.size() == 3; }));
    EXPECT_EQ (panel.getHeight(), 627 - 157) << "a short grid still fills the viewport";

    panel.rowsBox->setValue (2.0f, true);
    ASSERT_TRUE (GuiTest::pumpUntil ([this] { return panel.rows.size() == 2; }));
    expectConsistentGrid (panel, 2, 1);
    // The new bottom row reads 0 rather than its former 62, so the bottom velocity stays 0 after a
    // shrink.
    EXPECT_EQ (velocities (panel), (std::vector<float> { 93, 0 }));
}

TEST_F (ArticulationTest, ColumnsBoxRenumbersCells)
{
    panel.columnsBox->setValue (3.0f, true);
    ASSERT_TRUE (GuiTest::pumpUntil ([this] { return panel.numColumns == 3; }));
    expectConsistentGrid (panel, 4, 3);
    // Width is the larger of 570 and 100 + 150 per column: three columns give 550, so 570 stays,
    // and five give 850.
    EXPECT_EQ (panel.getWidth(), 800 - 230) << "three columns fit the viewport: nothing to scroll";
    panel.columnsBox->setValue (5.0f, true);
    ASSERT_TRUE (GuiTest::pumpUntil ([this] { return panel.numColumns == 5; }));
    EXPECT_EQ (panel.getWidth(), 100 + 150 * 5) << "a wider grid makes the panel as wide as its cells";
    // The last cell ends 10 pixels short of the panel's right edge.
    EXPECT_EQ (panel.rows[0]->cells[4]->getRight() + 10, panel.getWidth());
    panel.columnsBox->setValue (3.0f, true);
    ASSERT_TRUE (GuiTest::pumpUntil ([this] { return panel.numColumns == 3; }));

    // The first cell of row 2 is slot 6 with three columns and must become slot 2 with one, as the
    // same object.
    auto* keptCell = panel.rows[2]->cells[0];
    panel.columnsBox->setValue (1.0f, true);
    ASSERT_TRUE (GuiTest::pumpUntil ([this] { return panel.numColumns == 1; }));

    // The slot numbers become the row indexes.
    expectConsistentGrid (panel, 4, 1);
    EXPECT_EQ (panel.rows[2]->cells[0], keptCell) << "the first cell of a row stays";
    EXPECT_EQ (panel.getWidth(), 800 - 230);
}

TEST_F (ArticulationTest, ZeroRowsOrColumnsGiveAnEmptyGrid)
{
    // resizeGrid works synchronously, so no pumping is needed. A zero column count leaves three
    // rows with no cells in them.
    panel.resizeGrid (3, 0);
    expectConsistentGrid (panel, 3, 0);
    panel.resizeGrid (0, 0);
    EXPECT_TRUE (panel.rows.isEmpty());
    EXPECT_TRUE (panel.velocityBoxes.isEmpty());
    // Computing volumes on an empty grid must simply return.
    panel.RecalculateMinMaxVolules(); // nothing to compute
    panel.resizeGrid (2, 2);
    expectConsistentGrid (panel, 2, 2);
}

TEST_F (ArticulationTest, MoreRowsAndFewerColumnsAtOnce)
{
    // Rows and columns change in opposite directions in one call, in both orders.
    panel.resizeGrid (2, 3);
    panel.resizeGrid (4, 1);
    expectConsistentGrid (panel, 4, 1);
    panel.resizeGrid (1, 2);
    expectConsistentGrid (panel, 1, 2);
}

TEST_F (ArticulationTest, GridFilledAheadOfItsCountsKeepsItsCells)
{
    // As when an opened instrument refills a panel: rows and cells are built first, the
    // count boxes announce the new size later, and a refresh may come in between.
    panel.rows.clear();
    panel.velocityBoxes.clear();
    panel.rowsBox->setValue (2.0f, true);
    panel.columnsBox->setValue (3.0f, true);
    for (int r = 0; r < 2; ++r)
    {
        panel.insertRow (r);
        for (int k = 0; k < 3; ++k)
            panel.rows[r]->addCell (r * 3 + k);
    }
    panel.rows[1]->cells[2]->waveIndex = 4;

    // A refresh run while numColumns is still 1 must not cut the three cells built ahead of it.
    panel.refreshGrid(); // still counts one column
    EXPECT_EQ (panel.rows[1]->cells.size(), 3);

    ASSERT_TRUE (GuiTest::pumpUntil ([this] { return panel.numColumns == 3; }));
    expectConsistentGrid (panel, 2, 3);
    // The cell that carried wave index 4 survives the later refresh with its index.
    EXPECT_EQ (panel.rows[1]->cells[2]->waveIndex, 4);
}

TEST_F (ArticulationTest, InsertedRowTakesTheMeanOfItsNeighbours)
{
    // The new row between 62 and 31 takes their mean 46.5, shown as 46.
    panel.insertRow (2);
    panel.refreshGrid();
    expectConsistentGrid (panel, 5, 1);
    EXPECT_EQ (velocities (panel), (std::vector<float> { 93, 62, 46, 31, 0 }));
    EXPECT_FLOAT_EQ (panel.rowsBox->value, 5.0f);
    GuiTest::pump (30);
    // Pumping afterwards must not replace the inserted value with a fresh spread.
    EXPECT_EQ (velocities (panel), (std::vector<float> { 93, 62, 46, 31, 0 }));
}

TEST_F (ArticulationTest, RowsStopAtWhatTheRowsBoxCanShow)
{
    // At kMaxRows an insert is dropped, so the ROWS box and the row list never disagree.
    panel.resizeGrid (Articulation::kMaxRows, 1);
    panel.insertRow (3);
    panel.refreshGrid();
    expectConsistentGrid (panel, Articulation::kMaxRows, 1);
    // The next ROWS change keeps every row: none was added past the box's maximum.
    panel.columnsBox->setValue (2.0f, true);
    // A COLUMNS change triggers a refresh that also reads ROWS; no row may be lost to it.
    GuiTest::pump (30);
    EXPECT_EQ (panel.rows.size(), Articulation::kMaxRows);
}

TEST_F (ArticulationTest, RowInsertedAtTheTopForcesEveryBoxToZero)
{
    // A row inserted above row 0 has no upper neighbour, and the result is every box at 0.
    panel.insertRow (0);
    panel.refreshGrid();
    EXPECT_EQ (velocities (panel), (std::vector<float> { 0, 0, 0, 0, 0 }));
}

TEST_F (ArticulationTest, DeletedRowLeavesAConsistentGrid)
{
    panel.resizeGrid (4, 2);
    auto* lastRow = panel.rows[3];
    // Removing row 1 of four drops its 62 and renumbers the rows below it. The former last row
    // stays the same object at index 2.
    panel.deleteRow (1);
    expectConsistentGrid (panel, 3, 2);
    EXPECT_EQ (panel.rows[2], lastRow);
    EXPECT_FLOAT_EQ (panel.rowsBox->value, 3.0f);
    EXPECT_EQ (velocities (panel), (std::vector<float> { 93, 31, 0 }));

    // An index past the end leaves the grid as it was.
    panel.deleteRow (7); // no such row
    expectConsistentGrid (panel, 3, 2);
}

TEST_F (ArticulationTest, VelocitiesStayStrictlyDecreasing)
{
    struct Case
    {
        int box;
        float typed;
        std::vector<float> expected;
    };
    // Each typed value is clamped to one below the row above, so 127 on top becomes 126 and 93
    // under 93 becomes 92. A value pushed under the row below moves that row to one less, so 20
    // over 31 turns 31 into 19. The bottom row stays 0.
    const Case cases[] = {
        { 0, 127.0f, { 126, 62, 31, 0 } },
        { 2, 80.0f, { 93, 62, 61, 0 } },
        { 1, 93.0f, { 93, 92, 31, 0 } },
        { 1, 20.0f, { 93, 20, 19, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.box);
        // Each case starts from a fresh Auto spread. The extra pump lets any queued refresh finish
        // before the typed value goes in.
        panel.autoButton->triggerClick();
        ASSERT_TRUE (GuiTest::pumpUntil ([this] { return velocities (panel) == std::vector<float> { 93, 62, 31, 0 }; }));
        GuiTest::pump (30);

        panel.velocityBoxes[c.box]->setValue (c.typed, true);
        EXPECT_TRUE (GuiTest::pumpUntil ([&] { return velocities (panel) == c.expected; }))
            << ::testing::PrintToString (velocities (panel));
    }
}

TEST_F (ArticulationTest, AutoSpreadsVelocitiesEvenly)
{
    struct Case
    {
        int rows;
        std::vector<float> expected;
    };
    // The expected values follow a step of 31 for four rows and 42 for three. With a single row,
    // Auto leaves the 5 typed beforehand.
    const Case cases[] = {
        { 4, { 93, 62, 31, 0 } },
        { 3, { 84, 42, 0 } },
        { 1, { 5 } }, // one row: Auto changes nothing
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rows);
        // Two columns per row show that the spread depends on the row count only.
        panel.resizeGrid (c.rows, 2);
        // Without notification, no refresh is queued before Auto runs.
        for (auto* box : panel.velocityBoxes)
            box->setValue (5.0f, false);

        panel.autoButton->triggerClick();
        EXPECT_TRUE (GuiTest::pumpUntil ([&] { return velocities (panel) == c.expected; }))
            << ::testing::PrintToString (velocities (panel));
        GuiTest::pump (30);
        EXPECT_EQ (velocities (panel), c.expected);
    }
}

TEST_F (ArticulationTest, VelocityFactorComesFromTheRowAbove)
{
    panel.resizeGrid (3, 2);
    panel.autoButton->triggerClick();
    ASSERT_TRUE (GuiTest::pumpUntil ([this] { return velocities (panel) == std::vector<float> { 84, 42, 0 }; }));

    struct Case
    {
        int slot;
        float factor;
    };
    // Slots map to rows with slot / 2. Row 0 has no row above and gets 1. Rows 1 and 2 get the
    // velocity of the row above over 127, and slot 99, outside the grid, gets 1.
    const Case cases[] = { { 0, 1.0f }, { 1, 1.0f }, { 2, 84.0f / 127.0f }, { 3, 84.0f / 127.0f }, { 5, 42.0f / 127.0f }, { 99, 1.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.slot);
        // Each case first sets 0.5, so a matching result proves the call wrote the factor.
        panel.velocityFactor = 0.5f;
        panel.setVelocityVolume (c.slot);
        EXPECT_FLOAT_EQ (panel.velocityFactor, c.factor);
    }
    EXPECT_EQ (dialogs.count ("message"), 0);

    // A row whose upper neighbour starts at velocity 0 would play silently: the user is told.
    panel.velocityBoxes[1]->setValue (0.0f, false);
    // Slot 4 is row 2, whose upper neighbour row 1 now reads 0.
    panel.setVelocityVolume (4);
    EXPECT_FLOAT_EQ (panel.velocityFactor, 0.0f);
    ASSERT_EQ (dialogs.count ("message"), 1);
    EXPECT_EQ (dialogs.calls.back().title, "Play layer using velocity value");
    EXPECT_EQ (dialogs.calls.back().message, "Layer velocity is zero: no sound will be generated.");
}

TEST_F (ArticulationTest, VolumeLawScalesLayersToTheTopLayer)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<float>> levels; // per row, per cell
        std::vector<float> velocities;
        std::vector<float> minVolumes;
        std::vector<float> maxVolumes;
    };
    // The expected numbers follow one law. Each row's gain is the top row's mean level over its
    // own mean level. minVolume is the gain times the row's own velocity over 127, and maxVolume
    // is the gain times the upper row's velocity over 127, with 1 for the top row. In the
    // three-layer case, row 1 has gain 40 / 20 = 2, so its minimum is 2 * 50 / 127 and its maximum
    // is 2 * 100 / 127. A zero mean on either side gives gain 1.
    const Case cases[] = {
        // The worked example: 64 / 127 = 0.504 and twice that, 1.008.
        { "louder top row halves nothing, quieter bottom row doubles",
          { { 20 }, { 10 } }, { 64, 0 }, { 0.503937f, 0 }, { 1.0f, 1.007874f } },
        { "every cell counts towards the mean, the empty ones too",
          { { 30, 0, 0 }, { 5, 5, 10 } }, { 64, 0 }, { 64.0f / 127, 0 }, { 1.0f, 1.5f * 64.0f / 127 } },
        { "three layers", { { 40 }, { 20 }, { 80 } }, { 100, 50, 0 },
          { 100.0f / 127, 2 * 50.0f / 127, 0 }, { 1.0f, 2 * 100.0f / 127, 0.5f * 50.0f / 127 } },
        // An empty top row scales nothing: every layer keeps its own loudness.
        { "top row without level", { { 0 }, { 10 } }, { 64, 0 }, { 64.0f / 127, 0 }, { 1.0f, 64.0f / 127 } },
        // A layer without level keeps gain 1 instead of an infinite one.
        { "lower row without level", { { 20 }, { 0 } }, { 64, 0 }, { 64.0f / 127, 0 }, { 1.0f, 64.0f / 127 } },
        { "no level at all", { { 0 }, { 0 } }, { 64, 0 }, { 64.0f / 127, 0 }, { 1.0f, 64.0f / 127 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int rowCount = (int) c.levels.size();
        panel.resizeGrid (rowCount, (int) c.levels[0].size());
        for (int r = 0; r < rowCount; ++r)
        {
            // Values go in without notification, so no refresh runs between filling the grid and
            // computing.
            panel.velocityBoxes[r]->setValue (c.velocities[(size_t) r], false);
            for (size_t k = 0; k < c.levels[(size_t) r].size(); ++k)
                panel.rows[r]->cells[(int) k]->level = c.levels[(size_t) r][k];
        }

        panel.RecalculateMinMaxVolules();

        for (int r = 0; r < rowCount; ++r)
        {
            SCOPED_TRACE (r);
            auto* row = panel.rows[r];
            // The computation copies each box's velocity into its row.
            EXPECT_FLOAT_EQ (row->velocity, c.velocities[(size_t) r]);
            EXPECT_TRUE (std::isfinite (row->minVolume) && std::isfinite (row->maxVolume));
            EXPECT_NEAR (row->minVolume, c.minVolumes[(size_t) r], 1e-6);
            EXPECT_NEAR (row->maxVolume, c.maxVolumes[(size_t) r], 1e-6);
        }
    }
}

TEST_F (ArticulationTest, FillingOperationsReachOnlyExistingCells)
{
    panel.resizeGrid (2, 3);
    for (auto* row : panel.rows)
        for (auto* cell : row->cells)
            cell->waveIndex = 7;

    // In a grid of two rows and three columns, slot 4 is row 1, column 1, and slot 6 is the first
    // slot past the end.
    panel.fillCell (1, 2, {}, -1);
    EXPECT_EQ (panel.rows[1]->cells[2]->waveIndex, -1);

    // No description: only the cell at the start slot is given the index.
    panel.fillCells (4, {}, -1);
    EXPECT_EQ (panel.rows[1]->cells[1]->waveIndex, -1);
    EXPECT_EQ (panel.rows[1]->cells[0]->waveIndex, 7);

    // Out of the grid: nothing happens.
    panel.fillCell (2, 0, {}, -1);
    panel.fillCell (0, 3, {}, -1);
    panel.fillCell (-1, 0, {}, -1);
    panel.fillCells (6, {}, -1);
    panel.fillCells (-1, {}, -1);
    // Only slots 4 and 5 were set to -1; slots 0 to 3 must still read 7.
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ (panel.rows[slot / 3]->cells[slot % 3]->waveIndex, 7) << "slot " << slot;
}

TEST_F (ArticulationTest, TogglesAndControlsAreInPlace)
{
    // Fixed positions of the header controls.
    EXPECT_EQ (panel.rowsBox->getBounds(), juce::Rectangle<int> (222, 25, 40, 20));
    EXPECT_EQ (panel.columnsBox->getBounds(), juce::Rectangle<int> (297, 25, 40, 20));
    EXPECT_EQ (panel.presetCombo->getBounds(), juce::Rectangle<int> (418, 13, 146, 20));
    EXPECT_EQ (panel.autoButton->getBounds(), juce::Rectangle<int> (10, 25, 40, 20));
    EXPECT_EQ (panel.autoButton->getButtonText(), "Auto");
    EXPECT_EQ (panel.rowsLabel->getText(), "ROWS");
    EXPECT_EQ (panel.columnsLabel->getText(), "COLUMNS");

    // Toggle clicks change only the toggles.
    const auto before = velocities (panel);
    panel.useVelocityToggle->triggerClick();
    ASSERT_TRUE (GuiTest::pumpUntil ([this] { return panel.useVelocityToggle->getToggleState(); }));
    EXPECT_EQ (velocities (panel), before);
}

TEST_F (ArticulationTest, TheCellClickedLastStaysSelectedWhenTheColumnsChange)
{
    panel.columnsBox->setValue (3.0f, true);
    ASSERT_TRUE (GuiTest::pumpUntil ([this] { return panel.numColumns == 3; }));
    auto& clicked = *panel.rows[1]->cells[0];
    // Row 1, column 0 with three columns is slot 3.
    GuiTest::click (clicked, { 10.0f, 10.0f });
    ASSERT_EQ (panel.selectedSlot, 3);

    for (const int columns : { 2, 5 })
    {
        SCOPED_TRACE (columns);
        panel.columnsBox->setValue ((float) columns, true);
        ASSERT_TRUE (GuiTest::pumpUntil ([&] { return panel.numColumns == columns; }));
        // The clicked cell is renumbered to 1 * columns + 0, and the selection follows it: slot 2
        // with two columns, slot 5 with five.
        EXPECT_EQ (clicked.slotNumber, columns);
        EXPECT_EQ (panel.selectedSlot, columns);
    }

    // Its row cut off by ROWS, no cell is selected.
    panel.rowsBox->setValue (1.0f, true);
    ASSERT_TRUE (GuiTest::pumpUntil ([this] { return panel.numRows == 1; }));
    EXPECT_EQ (panel.selectedSlot, -1);
}
