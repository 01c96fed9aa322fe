#include "SampleRow.h"

#include "Articulation.h"
#include "SelectionFollower.h"
#include "UserDialogs.h"

namespace
{
/** Cells start right of the handle and are spaced 150 px apart: 140 px wide plus a gap. */
constexpr int kFirstCellX = 100;
constexpr int kCellPitch = 150;
constexpr int kCellY = 5;
constexpr int kCellWidth = 140;
constexpr int kCellHeight = 40;
/** The panel's row margin, for a row painted without a panel. */
constexpr int kDefaultRowMargin = 10;
} // namespace

SampleRow::SampleRow (Articulation* o)
    : owner (o)
{
}

SampleRow::~SampleRow() = default;

void SampleRow::addCell (int slotNumber)
{
    const int column = cells.size();
    auto* cell = cells.add (new SampleCell (slotNumber, owner));
    addAndMakeVisible (cell);
    cell->setBounds (kFirstCellX + kCellPitch * column, kCellY, kCellWidth, kCellHeight);
}

void SampleRow::mouseDown (const juce::MouseEvent& e)
{
    dragging = e.getMouseDownX() > kDragAreaLeft;
    if (dragging)
        startDraggingComponent (this, e);
    dropIndex = rowIndex;

    if (! (e.mods.isCtrlDown() || e.mods.isRightButtonDown()))
        return;

    // A modal menu ends the row drag: whatever mouse-up follows must not move the row,
    // whose index the chosen command may have changed.
    dragging = false;

    juce::PopupMenu menu;
    const bool roomForRow = owner == nullptr || owner->rows.size() < Articulation::kMaxRows;
    menu.addItem (kInsertRowItem, TRANS ("Insert Row"), roomForRow);
    menu.addItem (kDeleteRowItem, TRANS ("Delete Row"));
    const int index = rowIndex;
    auto* panel = owner;
    const int chosen = UserDialogs::get().showPopupMenu (menu);
    if (panel == nullptr)
        return;
    const SelectionFollower selection (*panel);

    if (chosen == kInsertRowItem)
    {
        panel->insertRow (index);
        panel->refreshGrid();
    }
    else if (chosen == kDeleteRowItem)
    {
        // Deletes this row: nothing of it may be touched afterwards.
        panel->deleteRow (index);
    }
}

void SampleRow::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    dragComponent (this, e, nullptr);

    dropIndex = rowIndex;
    if (owner == nullptr)
        return;
    // The smallest index of a row whose top lies below this row's top; none (dragged past
    // the last row) keeps the row where it was.
    for (int i = owner->rows.size(); --i >= 0;)
        if (auto* row = owner->rows[i])
            if (getY() < row->getY())
                dropIndex = i;
}

void SampleRow::mouseUp (const juce::MouseEvent&)
{
    const bool wasDragging = dragging;
    dragging = false;
    if (owner == nullptr)
        return;

    const SelectionFollower selection (*owner);
    if (wasDragging && rowIndex != dropIndex && rowIndex != dropIndex - 1)
        owner->layersEdited();
    // Removing the row first shifts the rows below it up by one.
    if (wasDragging && rowIndex > dropIndex)
        owner->rows.move (rowIndex, dropIndex);
    else if (wasDragging && rowIndex < dropIndex)
        owner->rows.move (rowIndex, dropIndex - 1);
    owner->refreshGrid();
}

void SampleRow::paint (juce::Graphics& g)
{
    const int margin = owner != nullptr ? owner->rowMargin : kDefaultRowMargin;
    g.setColour (juce::Colours::black.withAlpha (0.05f));
    g.fillRect (kFirstCellX, margin / 2, getWidth(), getHeight() - margin);

    g.setColour (juce::Colour (0xff32112e));
    g.fillPath (handlePath);
}

void SampleRow::resized()
{
    // An arrow pointing at the cells, 20 px high, centred on the row.
    const float h = (float) (getHeight() / 2);
    handlePath.clear();
    handlePath.startNewSubPath (55.0f, h - 10.0f);
    handlePath.lineTo (83.0f, h - 10.0f);
    handlePath.lineTo (95.0f, h);
    handlePath.lineTo (83.0f, h + 10.0f);
    handlePath.lineTo (55.0f, h + 10.0f);
    handlePath.closeSubPath();
}
