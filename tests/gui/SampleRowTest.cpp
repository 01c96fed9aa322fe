// Grid rows: cell placement, painting, dragging a row to a new position, and the row menu.
#include "SampleRow.h"

#include "Articulation.h"
#include "GuiTestHelpers.h"
#include "Instrument.h"
#include "ScriptedDialogs.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>

namespace
{
/** Picks an item of the row menu instead of a user, and notes what the menu offered. */
struct ScopedMenuChoice
{
    // Installs a handler on dialogs.onMenu that counts each menu shown, records every item as
    // "id:text", adding " (disabled)" for an item that cannot be picked, and returns itemId as the
    // user's pick. The tests pass 0 to close the menu without a choice. The handler captures this,
    // so the object must outlive every menu it answers.
    ScopedMenuChoice (ScriptedDialogs& d, int itemId) : dialogs (d)
    {
        dialogs.onMenu = [this, itemId] (const juce::PopupMenu& menu)
        {
            ++shown;
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            {
                const auto& item = it.getItem();
                items.add (juce::String (item.itemID) + ":" + item.text + (item.isEnabled ? "" : " (disabled)"));
            }
            return itemId;
        };
    }
    // Clearing the handler means a menu shown after this scope ends no longer calls into a
    // destroyed object.
    ~ScopedMenuChoice() { dialogs.onMenu = nullptr; }

    ScriptedDialogs& dialogs;
    int shown = 0;
    juce::StringArray items;
};

class SampleRowTest : public ::testing::Test
{
protected:
    // Every helper and test works on the first panel of the articulation stack, so "rows" always
    // means that panel's rows.
    Articulation& panel() { return *main.articulationPanels().stack().panels[0]; }

    /** Five rows of one cell; cell i holds pool sample i, so rows can be told apart by content. */
    void fiveLabelledRows()
    {
        panel().resizeGrid (5, 1);
        ASSERT_EQ (panel().rows.size(), 5);
        for (int i = 0; i < 5; ++i)
        {
            // The pool indices come out as 0 to 4 only if the pool was empty, which is why the
            // drag test resets it before each case.
            const auto index = main.sound().instrumentModel->wavePool.AddWaveData (new CWaveData());
            panel().rows[i]->cells[0]->setCellInfoFromInstrument ((int) index, {});
        }
        // Row positions must be final before a test reads getY or starts a drag.
        waitForRowsInPlace();
    }

    void waitForRowsInPlace()
    {
        // Polls until the animator has stopped and each row i sits at y 55 + 50 * i. For example,
        // row 3 must be at 205.
        ASSERT_TRUE (GuiTest::pumpUntil ([this] {
            if (panel().animator.isAnimating())
                return false;
            for (int i = 0; i < panel().rows.size(); ++i)
                if (panel().rows[i]->getY() != 55 + 50 * i)
                    return false;
            return true;
        }));
    }

    // Reads the pool index of cell 0 in each row, top to bottom. A cell holding no sample reads
    // -1, as a new cell does.
    std::vector<int> samplesInRowOrder()
    {
        std::vector<int> order;
        for (auto* row : panel().rows)
            order.push_back (row->cells[0]->waveIndex);
        return order;
    }

    // Members are built in declaration order, so the scripted dialogs exist before main is
    // constructed and are destroyed after it.
    ScriptedDialogs dialogs;
    MainComponent main;
};
} // namespace

// With slots 7, 8 and 9, cell k lands at x = 100 + 150 * k with a 140 x 40 size. The third cell
// therefore spans x 400 to 540 of the 700-wide row, and each cell keeps the slot it was given.
TEST (SampleRow, CellsArePlacedInAColumnEvery150Pixels)
{
    SampleRow row (nullptr);
    row.setBounds (0, 0, 700, 50);
    for (int slot : { 7, 8, 9 })
        row.addCell (slot);

    ASSERT_EQ (row.cells.size(), 3);
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_EQ (row.cells[k]->getBounds(), juce::Rectangle<int> (100 + 150 * k, 5, 140, 40));
        EXPECT_EQ (row.cells[k]->getParentComponent(), &row);
        EXPECT_TRUE (row.cells[k]->isVisible());
        EXPECT_EQ (row.cells[k]->slotNumber, 7 + k);
        EXPECT_EQ (row.cells[k]->waveIndex, -1);
        EXPECT_EQ (row.cells[k]->displayText, juce::String());
    }
    // The handle: an arrow from x 55 to 95, 20 px high, centred on the row.
    EXPECT_EQ (row.handlePath.getBounds(), juce::Rectangle<float> (55.0f, 15.0f, 40.0f, 20.0f));
}

// The sample points: (70, 25) lies inside the handle, which spans x 55 to 95 and y 15 to 35. The
// band is transparent at y 2 and y 47, so it is inset from both edges. In its middle, 5 % black
// gives an alpha of about 255 * 0.05 = 13.
TEST (SampleRow, PaintsABandAndTheHandle)
{
    SampleRow row (nullptr);
    row.setBounds (0, 0, 400, 50);
    const auto image = row.createComponentSnapshot (row.getLocalBounds());

    EXPECT_EQ (image.getPixelAt (70, 25), juce::Colour (0xff32112e));   // handle
    EXPECT_EQ (image.getPixelAt (30, 25).getAlpha(), 0);                 // left of the handle
    EXPECT_EQ (image.getPixelAt (300, 2).getAlpha(), 0);                 // above the band
    EXPECT_NEAR (image.getPixelAt (300, 25).getAlpha(), 13, 1);          // black at 5 %
    EXPECT_EQ (image.getPixelAt (300, 47).getAlpha(), 0);                // below the band
}

// Each case gives the row pressed, the press x, the vertical drag distance, the drop index
// expected while dragging, and the final sample order. Dragging row 1 by 120 px drops it before
// the row that was at index 4, giving 0 2 3 1 4. A press at x 40 lies left of the handle's start
// at 55, so nothing moves and the drop index stays the row's own.
TEST_F (SampleRowTest, DraggingARowMovesItToTheDropPosition)
{
    struct Case
    {
        const char* name;
        int row;
        float pressX;
        float dy;
        int dropIndex;
        std::vector<int> order;
    };
    const Case cases[] = {
        { "row 1 to just above row 4", 1, 70.0f, 120.0f, 4, { 0, 2, 3, 1, 4 } },
        { "row 1 below the last row stays", 1, 70.0f, 300.0f, 1, { 0, 1, 2, 3, 4 } },
        { "row 3 to just above row 1", 3, 70.0f, -120.0f, 1, { 0, 3, 1, 2, 4 } },
        { "row 4 to the top", 4, 80.0f, -240.0f, 0, { 4, 0, 1, 2, 3 } },
        { "a press on the handle's tail does not drag", 1, 40.0f, 120.0f, 1, { 0, 1, 2, 3, 4 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Emptying the pool makes each case's five rows hold samples 0 to 4 again.
        main.sound().instrumentModel->wavePool.ResetData();
        fiveLabelledRows();
        // The velocities are taken before the drag so the check below can show they stay with
        // positions, not with rows.
        juce::Array<float> velocities;
        for (auto* box : panel().velocityBoxes)
            velocities.add (box->value);

        auto& row = *panel().rows[c.row];
        const int startY = row.getY();
        const juce::Point<float> down (c.pressX, 25.0f);
        GuiTest::mouseDown (row, down);
        GuiTest::mouseDrag (row, down, down + juce::Point<float> (0.0f, c.dy));
        // The row follows the mouse only when the press was right of x 55. Otherwise it stays at
        // its start.
        EXPECT_EQ (row.getY(), c.pressX > 55.0f ? startY + (int) c.dy : startY);
        EXPECT_EQ (row.dropIndex, c.dropIndex);
        // The reorder is committed on mouse-up, and only then is the order checked.
        GuiTest::mouseUp (row, down, down + juce::Point<float> (0.0f, c.dy));

        EXPECT_EQ (samplesInRowOrder(), c.order);
        for (int i = 0; i < 5; ++i)
        {
            // After a move, rows and their cells are renumbered to their positions, so cell 0 of
            // row i is slot i whatever sample it holds.
            EXPECT_EQ (panel().rows[i]->rowIndex, i);
            EXPECT_EQ (panel().rows[i]->cells[0]->slotNumber, i);
            // The boxes stay with positions: a moved row takes its new position's velocity.
            EXPECT_EQ (panel().velocityBoxes[i]->value, velocities[i]);
        }
        // Waiting lets the next case start with every row in place.
        waitForRowsInPlace();
    }
}

// The panel starts with 4 rows. Inserting at row 2 adds a new one-cell row there and pushes the
// same row objects that were at 2 and 3 down to 3 and 4. This is checked by comparing pointers.
TEST_F (SampleRowTest, RowMenuInsertsAndDeletesAtTheRow)
{
    ASSERT_EQ (panel().rows.size(), 4);
    waitForRowsInPlace();
    auto* oldRow2 = panel().rows[2];
    auto* oldRow3 = panel().rows[3];

    {
        ScopedMenuChoice choice (dialogs, SampleRow::kInsertRowItem);
        // A right-click on the drag area; the mouse-up that follows must not move anything.
        const juce::Point<float> at (70.0f, 25.0f);
        GuiTest::mouseDown (*oldRow2, at, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
        GuiTest::mouseUp (*oldRow2, at, at);

        EXPECT_EQ (choice.shown, 1);
        EXPECT_EQ (choice.items, juce::StringArray ({ "1:Insert Row", "2:Delete Row" }));
    }
    ASSERT_EQ (panel().rows.size(), 5);
    // numRows must follow the row count through inserts and deletes.
    EXPECT_EQ (panel().numRows, 5);
    EXPECT_NE (panel().rows[2], oldRow2);
    EXPECT_EQ (panel().rows[3], oldRow2);
    EXPECT_EQ (panel().rows[4], oldRow3);
    EXPECT_EQ (panel().rows[2]->cells.size(), 1);
    waitForRowsInPlace();

    {
        // Ctrl with the left button opens the same menu.
        ScopedMenuChoice choice (dialogs, SampleRow::kDeleteRowItem);
        auto* newRow2 = panel().rows[2];
        // The press is at x 30, left of the handle, so the menu is offered outside the drag area
        // too.
        GuiTest::mouseDown (*newRow2, { 30.0f, 25.0f }, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
        EXPECT_EQ (choice.shown, 1);
    }
    ASSERT_EQ (panel().rows.size(), 4);
    EXPECT_EQ (panel().numRows, 4);
    // Deleting the inserted row brings the old row objects back to indices 2 and 3, and the
    // velocity boxes back to 4.
    EXPECT_EQ (panel().rows[2], oldRow2);
    EXPECT_EQ (panel().rows[3], oldRow3);
    EXPECT_EQ (panel().velocityBoxes.size(), 4);

    {
        // Closing the menu without a choice, or a plain press, changes nothing.
        ScopedMenuChoice choice (dialogs, 0);
        // Picking 0 closes the menu with no effect. The plain left press that follows opens no
        // menu, so shown stays at 1.
        GuiTest::mouseDown (*oldRow2, { 30.0f, 25.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
        GuiTest::mouseDown (*oldRow2, { 30.0f, 25.0f });
        EXPECT_EQ (choice.shown, 1);
    }
    EXPECT_EQ (panel().rows.size(), 4);
    EXPECT_EQ (panel().rows[2], oldRow2);
}

// The panel's selectedSlot follows the clicked cell's current slot through a move and an insert.
// Delete empties only that cell and can be undone. Once its row is deleted, nothing is selected.
TEST_F (SampleRowTest, TheCellClickedLastStaysSelectedWhileRowsMoveComeAndGo)
{
    fiveLabelledRows();
    auto& clicked = *panel().rows[1]->cells[0]; // holds sample 1
    GuiTest::click (clicked, { 10.0f, 10.0f });
    ASSERT_EQ (panel().selectedSlot, 1);
    // The cell's slot number changes as rows move, so it is read afresh each time rather than
    // kept.
    const auto slotOfClicked = [&] { return clicked.slotNumber; };

    // Dragged to just above row 4: the row order becomes 0 2 3 1 4.
    auto& row = *panel().rows[1];
    const juce::Point<float> down (70.0f, 25.0f);
    GuiTest::mouseDown (row, down);
    GuiTest::mouseDrag (row, down, down + juce::Point<float> (0.0f, 120.0f));
    GuiTest::mouseUp (row, down, down + juce::Point<float> (0.0f, 120.0f));
    // After the move, the clicked cell (sample 1) sits in row 3, and the selection must follow it
    // there.
    ASSERT_EQ (samplesInRowOrder(), (std::vector<int> { 0, 2, 3, 1, 4 }));
    EXPECT_EQ (panel().selectedSlot, slotOfClicked());
    waitForRowsInPlace();

    // A row inserted at the top moves it down one.
    {
        ScopedMenuChoice choice (dialogs, SampleRow::kInsertRowItem);
        GuiTest::mouseDown (*panel().rows[0], { 70.0f, 25.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    }
    // The insert at the top shifts every row down by one, so the clicked cell goes from slot 3 to
    // slot 4.
    EXPECT_EQ (slotOfClicked(), 4);
    EXPECT_EQ (panel().selectedSlot, 4);

    // Delete empties the cell that was clicked, and nothing else.
    main.editHistory().commitPending();
    WindowDriver::press (main, juce::KeyPress (juce::KeyPress::deleteKey));
    // The new top row reads -1, and Delete empties only index 4, the clicked cell: 1 becomes -1.
    EXPECT_EQ (samplesInRowOrder(), (std::vector<int> { -1, 0, 2, 3, -1, 4 }));
    WindowDriver::invoke (main, CommandIds::undo);
    ASSERT_EQ (samplesInRowOrder(), (std::vector<int> { -1, 0, 2, 3, 1, 4 }));

    // Its row deleted, no cell is selected: Delete empties nothing.
    waitForRowsInPlace();
    {
        ScopedMenuChoice choice (dialogs, SampleRow::kDeleteRowItem);
        // After the undo, the clicked cell's row is rows[4]. Deleting it removes sample 1's row.
        GuiTest::mouseDown (*panel().rows[4], { 30.0f, 25.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    }
    EXPECT_EQ (panel().selectedSlot, -1);
    WindowDriver::press (main, juce::KeyPress (juce::KeyPress::deleteKey));
    // With no selection, Delete leaves every remaining sample in place; only the deleted row's
    // entry is gone.
    EXPECT_EQ (samplesInRowOrder(), (std::vector<int> { -1, 0, 2, 3, 4 }));
}
