#include "Articulation.h"

#include "ArticulationHost.h"
#include "CellDrop.h"
#include "LayerMath.h"
#include "MakeLabel.h"
#include "PanelGrid.h"
#include "ProgramFiles.h"
#include "RvgPresetFile.h"
#include "SelectionFollower.h"
#include "UserDialogs.h"

#include <cmath>

namespace
{
// The window's content size at start-up; a panel without a main window (a test) sizes
// itself as if it sat in that window.
constexpr int defaultHostWidth = 800;
constexpr int defaultHostHeight = 627;
// The viewport that shows a panel is the host minus the controls at its left and top.
constexpr int viewportWidthMargin = 230;
constexpr int viewportHeightMargin = 157;
constexpr int maxPanelExtent = 25400;
// Rows start below the controls at the panel's top.
constexpr int gridTop = 55;
// A row's cells start right of its handle, one every 150 px (140 px wide and a gap of 10):
// a grid of C columns ends at 100 + 150 * C, its last gap included.
constexpr int gridLeft = 100;
constexpr int cellPitch = 150;
// The room the last row's band leaves below it.
constexpr int gridBottomMargin = 5;
// The right edge of the controls at the panel's top (the preset menu) and a margin.
constexpr int controlsRight = 570;

// Lower bound wins over the upper one: the panel always fills its viewport.
int limitExtent (int lower, int upper, int value)
{
    if (value < lower)
        return lower;
    if (value > upper)
        return upper;
    return value;
}

std::unique_ptr<juce::ToggleButton> makeToggle (juce::Component& parent, juce::Button::Listener* listener)
{
    auto toggle = std::make_unique<juce::ToggleButton> ("new toggle button");
    parent.addAndMakeVisible (*toggle);
    toggle->setButtonText (juce::String());
    toggle->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                               | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    toggle->addListener (listener);
    return toggle;
}

std::unique_ptr<ScrollBoxSlider> makeBox (juce::Component& parent, juce::ChangeListener* listener)
{
    auto box = std::make_unique<ScrollBoxSlider> (listener);
    parent.addAndMakeVisible (*box);
    box->setName ("new component");
    return box;
}

} // namespace

Articulation::Articulation (ArticulationHost* main) : PanelFolderTarget (*this), mainComponent (main)
{
    const juce::Font plain (12.0f, juce::Font::plain);
    const juce::Colour kTransparent (0x00ffffff);

    velocityLabel = makeLabel (*this, "Velocity", juce::Font (12.0f, juce::Font::bold), std::nullopt);
    playOnClickLabel = makeLabel (*this, "Play on click", plain, kTransparent);
    playOnClickToggle = makeToggle (*this, this);
    playOnClickToggle->setToggleState (true, juce::dontSendNotification);
    rowsBox = makeBox (*this, this);
    columnsBox = makeBox (*this, this);
    rowsLabel = makeLabel (*this, "ROWS", plain, kTransparent);
    columnsLabel = makeLabel (*this, "COLUMNS", plain, kTransparent);
    useVelocityLabel = makeLabel (*this, "Use velocity", plain, kTransparent);
    useVelocityToggle = makeToggle (*this, this);
    presetLabel = makeLabel (*this, "RVG Preset", plain, kTransparent);

    presetCombo = std::make_unique<juce::ComboBox> ("new combo box");
    addAndMakeVisible (*presetCombo);
    presetCombo->setEditableText (false);
    presetCombo->setLookAndFeel (&captionLook);
    presetCombo->setJustificationType (juce::Justification::centredLeft);
    presetCombo->setTextWhenNothingSelected ("Select RVG preset");
    presetCombo->setTextWhenNoChoicesAvailable ("No RVG preset");
    presetCombo->addListener (this);

    autoButton = std::make_unique<juce::TextButton> (juce::String(), juce::String());
    addAndMakeVisible (*autoButton);
    autoButton->setButtonText ("Auto");
    autoButton->addListener (this);
    autoButton->setColour (juce::TextButton::buttonColourId, juce::Colour ((juce::uint8) 120, (juce::uint8) 125, (juce::uint8) 153));

    // The panel fills itself with grey, so nothing behind it needs painting.
    setOpaque (true);
    setSize (600, 560);

    articulationName = "Articulation " + getName();

    numRows = 4;
    numColumns = 1;
    resizeGrid (4, 1);
    rowsBox->setValue (4.0f, false);
    columnsBox->setValue (1.0f, false);

    loadPresets();
    presetCombo->setText (presetName, juce::dontSendNotification);

    buttonClicked (autoButton.get());
}

Articulation::~Articulation()
{
    presetRoot.reset();
    rows.clear();
    velocityBoxes.clear();
}

void Articulation::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::grey);
}

void Articulation::resized()
{
    velocityLabel->setBounds (6, 5, 60, 13);
    playOnClickLabel->setBounds (95, 6, 80, 13);
    // The toggles sit clear of their captions' text.
    playOnClickToggle->setBounds (172, 3, 23, 22);
    rowsBox->setBounds (222, 25, 40, 20);
    columnsBox->setBounds (297, 25, 40, 20);
    rowsLabel->setBounds (223, 6, 48, 13);
    columnsLabel->setBounds (289, 6, 56, 13);
    useVelocityLabel->setBounds (95, 28, 80, 13);
    useVelocityToggle->setBounds (172, 25, 23, 22);
    presetLabel->setBounds (354, 17, 62, 13);
    presetCombo->setBounds (418, 13, 146, 20);
    autoButton->setBounds (10, 25, 40, 20);
}

//==============================================================================
// Grid structure

void Articulation::insertRow (int index)
{
    // ROWS cannot show more, and the next ROWS change would cut the extra rows off.
    if (rows.size() >= kMaxRows)
        return;
    index = juce::jlimit (0, rows.size(), index);
    const int y = index * rowHeight + gridTop;

    auto* row = new SampleRow (this);
    rows.insert (index, row);
    addAndMakeVisible (row);
    row->setName (juce::String (index));
    row->rowIndex = index;
    row->setBounds (0, y, getWidth(), rowHeight);

    auto* box = new ScrollBoxSlider (this);
    velocityBoxes.insert (index, box);
    addAndMakeVisible (box);
    box->setName (juce::String (index));
    box->setBounds (10, y + rowHeight - boxHeight / 2, 40, boxHeight);

    // Between two rows, the new one starts halfway between its neighbours' velocities.
    auto* above = velocityBoxes[index - 1];
    auto* below = velocityBoxes[index + 1];
    if (above != nullptr && below != nullptr)
        box->setValue ((float) ((int) (above->value + below->value) / 2), true);

    numRows = rows.size();
    rowsBox->setValue ((float) numRows, false);
    layersEdited();
}

void Articulation::deleteRow (int index)
{
    layersEdited();
    // An index outside the lists removes nothing, but the counts are still brought in step.
    rows.remove (index);
    velocityBoxes.remove (index);
    numRows = rows.size();
    rowsBox->setValue ((float) numRows, false);
    resizeGrid (numRows, numColumns);
}

void Articulation::resizeGrid (int newRows, int newColumns)
{
    newRows = juce::jmax (0, newRows);
    newColumns = juce::jmax (0, newColumns);

    for (int i = 0; i < newRows; ++i)
    {
        const int base = i * newColumns;
        if (auto* existing = rows[i])
            existing->rowIndex = i;
        else
            insertRow (i);

        auto* row = rows[i];
        for (int c = 0; c < newColumns; ++c)
        {
            if (auto* cell = row->cells[c])
            {
                cell->slotNumber = base + c;
                cell->repaint();
            }
            else
            {
                row->addCell (base + c);
            }
        }
    }

    // Only a drop below the recorded counts removes anything: a grid being filled (rows and
    // cells added ahead of the counts) keeps what it has. Rows are cut to the new column
    // count rather than losing one cell per dropped column, so that rows just added above
    // keep theirs. Columns go first, so that the rows deleted below refresh the grid with
    // the new column count. The samples of removed cells stay in the instrument's pool.
    if (newColumns < numColumns)
    {
        for (auto* row : rows)
            while (row->cells.size() > newColumns)
                row->cells.removeLast();
        numColumns = newColumns;
    }
    while (newRows < numRows)
        deleteRow (numRows - 1);

    numRows = newRows;
    numColumns = newColumns;

    // The panel takes its size before the rows are laid out, so that every row spans the
    // whole grid: rows sized to the former width would cut off the cells of added columns.
    // It is as large as its content and no larger, and at least the viewport that shows it:
    // a panel taller or wider than what it shows gave scrollbars with nothing to scroll.
    const auto view = viewSize();
    setSize (limitExtent (view.x, maxPanelExtent, juce::jmax (controlsRight, gridLeft + cellPitch * newColumns)),
             limitExtent (view.y, maxPanelExtent, gridTop + rowHeight * newRows + gridBottomMargin));

    updateAllRowsVelocities();
    updateAllRowsPositions (true);
    for (auto* box : velocityBoxes)
        box->repaint();
}

void Articulation::refreshGrid()
{
    resizeGrid (numRows, numColumns);
}

juce::Point<int> Articulation::viewSize() const
{
    // The viewport that shows the panel knows its size, which the on-screen keyboard may have
    // made smaller than the host's classic margins say.
    if (auto* viewport = findParentComponentOfClass<juce::Viewport>(); viewport != nullptr && ! viewport->getBounds().isEmpty())
        return { viewport->getWidth(), viewport->getHeight() };
    if (mainComponent != nullptr)
        return mainComponent->hostSize() - juce::Point<int> (viewportWidthMargin, viewportHeightMargin);
    return { defaultHostWidth - viewportWidthMargin, defaultHostHeight - viewportHeightMargin };
}

void Articulation::updateAllRowsVelocities()
{
    if (velocityBoxes.isEmpty())
        return;

    // Each box lies strictly below the one above it, the top one below 127. `limit` keeps
    // the unclamped value, so once it falls below 0 every box further down becomes 0.
    float limit = CLayerMath::kMaxVelocity;
    for (int i = 0; i < velocityBoxes.size(); ++i)
    {
        auto* box = velocityBoxes[i];
        box->setVisible (true);
        box->toFront (false);
        box->setBounds (10, i * rowHeight + 50 + rowHeight - boxHeight / 2, 40, boxHeight);

        float v = box->value;
        if (v >= limit)
        {
            v = limit - 1.0f;
            box->setValue (v, false);
        }
        box->setVisible (true);
        limit = v;
    }

    // The bottom row plays from velocity 0 up; its box has nothing to edit.
    auto* last = velocityBoxes.getLast();
    last->setValue (0.0f, false);
    last->setVisible (false);
}

void Articulation::updateAllRowsPositions (bool animate)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    juce::StretchableObjectResizer resizer;
    for (auto* row : rows)
        resizer.addItem (row->getHeight(), rowHeight, rowHeight, 0);
    resizer.resizeToFit (getHeight());

    for (int i = 0; i < rows.size(); ++i)
    {
        auto* row = rows[i];
        const juce::Rectangle<int> target (0, gridTop + i * rowHeight, getWidth(), (int) resizer.getItemSize (i));
        if (animate)
        {
            animator.animateComponent (row, target, 1.0f, 200, false, 3.0, 0.0);
            continue;
        }
        animator.cancelAnimation (row, false);
        row->setBounds (target);
        row->rowIndex = i;
    }
}

//==============================================================================
// Notifications

void Articulation::changeListenerCallback (juce::ChangeBroadcaster* changedObject)
{
    // Box messages arrive late and may stand for several changes: read the current values.
    if (changedObject == rowsBox.get() || changedObject == columnsBox.get())
    {
        if ((int) rowsBox->value != numRows)
            layersEdited();
        if ((int) columnsBox->value != numColumns)
            cellsEdited();
        const SelectionFollower selection (*this);
        resizeGrid ((int) rowsBox->value, (int) columnsBox->value);
        return;
    }
    cellsEdited();
    updateAllRowsVelocities();
}

void Articulation::buttonClicked (juce::Button* button)
{
    // The toggles are read when a cell is clicked.
    if (button != autoButton.get())
        return;

    const int n = velocityBoxes.size();
    if (n <= 1)
        return;

    cellsEdited();
    const auto velocities = CLayerMath::AutoVelocities (n);
    for (int i = n - 1; i >= 0; --i)
        velocityBoxes[i]->setValue ((float) velocities[(size_t) i], true);
}

//==============================================================================
// Audition gain and volumes

void Articulation::setVelocityVolume (int slotNumber)
{
    // A layer plays at the top of its range: the lowest velocity of the row above.
    auto* boxAbove = numColumns > 0 && slotNumber >= 0 ? velocityBoxes[slotNumber / numColumns - 1] : nullptr;
    if (boxAbove == nullptr)
    {
        velocityFactor = 1.0f;
        return;
    }

    velocityFactor = boxAbove->value / CLayerMath::kMaxVelocity;
    if (boxAbove->value == 0.0f)
    {
        UserDialogs::get().showMessage (juce::MessageBoxIconType::WarningIcon, "Play layer using velocity value",
                                        "Layer velocity is zero: no sound will be generated.");
        repaint();
    }
}

void Articulation::RecalculateMinMaxVolules()
{
    if (rows.isEmpty())
        return;
    auto grid = PanelGrid::read (*this, false, false);
    grid.Complete();
    PanelGrid::writeVolumes (grid, *this);
}

//==============================================================================
// Filling cells

void Articulation::cellsEdited()
{
    keepsFileVolumes = false;
    if (onEdit)
        onEdit();
}

void Articulation::layersEdited()
{
    keepsFileVolumes = false;
    keepsFileReleaseTimes = false;
    if (onEdit)
        onEdit();
}

void Articulation::nameEdited()
{
    if (onEdit)
        onEdit();
}

void Articulation::fillCells (int startSlot, juce::String description, int waveIndex)
{
    cellsEdited();
    CellDrop::fill (*this, startSlot, description, waveIndex);
}

void Articulation::fillCell (int row, int column, juce::String text, int waveIndex)
{
    auto* sampleRow = rows[row];
    if (sampleRow == nullptr)
        return;
    if (auto* cell = sampleRow->cells[column])
        cell->setCellInfoFromInstrument (waveIndex, text);
}

//==============================================================================
// Release-time presets

juce::File Articulation::getPresetFile()
{
    return ProgramFiles::get().presetFile();
}

void Articulation::loadPresets()
{
    presetRoot = RvgPresetList::load (getPresetFile());
    if (presetRoot != nullptr)
        RvgPresetList::fillMenu (*presetRoot, *presetCombo);
}

void Articulation::comboBoxChanged (juce::ComboBox* box)
{
    if (box != presetCombo.get())
        return;

    const int id = presetCombo->getSelectedId();
    if (id < 1 || presetRoot == nullptr)
        return;

    auto* preset = presetRoot->getChildElement (id - 1);
    if (preset == nullptr)
        return;

    keepsFileReleaseTimes = false;
    if (onEdit)
        onEdit();
    // The core reads a preset's values, for the command-line tool's `--preset` too.
    const auto values = CRvgPresetFile::FromElement (*preset, id - 1);
    presetName = juce::String::fromUTF8 (values.name.c_str());
    maxVeloMin = values.maxVeloMin;
    maxVeloMax = values.maxVeloMax;
    minVeloMin = values.minVeloMin;
    minVeloMax = values.minVeloMax;
}

void Articulation::SetRvgPresetFromData (float maxVeloMinValue, float maxVeloMaxValue, float minVeloMinValue,
                                         float minVeloMaxValue)
{
    if (presetRoot == nullptr)
        return;
    const int id =
        RvgPresetList::findMatching (*presetRoot, maxVeloMinValue, maxVeloMaxValue, minVeloMinValue, minVeloMaxValue);
    // The selection's message copies the preset's values into the panel.
    if (id > 0)
        presetCombo->setSelectedId (id, juce::sendNotificationAsync);
}

void Articulation::selectPresetMatchingValues()
{
    presetCombo->setSelectedId (0, juce::dontSendNotification);
    if (presetRoot == nullptr)
        return;
    const int id = RvgPresetList::findMatching (*presetRoot, maxVeloMin, maxVeloMax, minVeloMin, minVeloMax);
    if (id == 0)
        return;
    presetCombo->setSelectedId (id, juce::dontSendNotification);
    presetName = presetRoot->getChildElement (id - 1)->getStringAttribute ("name");
}
