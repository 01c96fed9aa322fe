#pragma once

#include "CaptionLookAndFeel.h"
#include "PanelFolderTarget.h"
#include "RvgPresetList.h"
#include "SampleRow.h"
#include "ScrollBoxSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

class ArticulationHost;

/**
    The editor of one articulation: controls at the top, and the grid of velocity layers
    (rows, loudest at the top) with a velocity box at the left of each row.
*/
class Articulation : public juce::Component,
                     public juce::DragAndDropContainer,
                     public juce::ChangeListener,
                     public juce::Button::Listener,
                     public juce::ComboBox::Listener,
                     public PanelFolderTarget
{
public:
    /** The most rows, and cells in a row, that the ROWS and COLUMNS boxes can show. */
    static constexpr int kMaxRows = 127;
    static constexpr int kMaxColumns = 127;

    explicit Articulation (ArticulationHost* mainComponent);
    ~Articulation() override;

    void mouseDown (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override;
    void resized() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    void insertRow (int index);
    void deleteRow (int index);
    void resizeGrid (int rows, int columns);
    void refreshGrid();
    void updateAllRowsVelocities();
    void updateAllRowsPositions (bool animate);
    void setVelocityVolume (int slotNumber);
    void RecalculateMinMaxVolules();
    void fillCells (int startSlot, juce::String description, int waveIndex);
    void fillCell (int row, int column, juce::String text, int waveIndex);
    void SetRvgPresetFromData (float maxVeloMinValue, float maxVeloMaxValue, float minVeloMinValue,
                               float minVeloMaxValue);
    /** Selects the preset entry whose four values equal the panel's, without changing them;
        no entry is selected when none matches. */
    void selectPresetMatchingValues();

    /** A change that alters the rows' volumes (cells, columns, velocities): the volumes are
        computed from the cells again at the next save. */
    void cellsEdited();
    /** A change of the layers themselves (rows added, removed or moved): volumes and release
        times are both computed again at the next save. */
    void layersEdited();
    /** The user renamed the articulation. */
    void nameEdited();

    /** Called after every edit above (and a preset choice), for the undo history. */
    std::function<void()> onEdit;

    /** The preset file that new panels read: "RVG_Ini.xml" in the folder holding the
        application, or what the installed ProgramFiles answers. */
    static juce::File getPresetFile();

    /** While one exists, the panels built meanwhile tell the user about a missing preset file
        at most once. */
    using PresetWarningOnce = RvgPresetList::PresetWarningOnce;

    ArticulationHost* mainComponent = nullptr;
    juce::OwnedArray<ScrollBoxSlider> velocityBoxes;
    juce::OwnedArray<SampleRow> rows;
    juce::String articulationName { "Articulation " };
    int numRows = 4;
    int numColumns = 1;
    int rowHeight = 50;
    int cellWidth = 140;
    int rowMargin = 10;
    int boxHeight = 20;
    float velocityFactor = 1.0f;
    /** The slot of the cell clicked last, which the Delete key empties; -1 for none. */
    int selectedSlot = -1;
    float maxVeloMin = 0.3f;
    float maxVeloMax = 1.0f;
    float minVeloMin = 0.3f;
    float minVeloMax = 0.5f;
    /** Set when the panel was filled from a file and cleared by the edits above: until then a
        save writes back the file's own layer volumes and release times, so that opening and
        saving changes nothing. */
    bool keepsFileVolumes = false;
    bool keepsFileReleaseTimes = false;
    /** The name's bytes as the file held them (any 8-bit string, not always UTF-8), and the
        name they were shown as: while the shown name is unchanged, a save writes the bytes. */
    std::string fileName;
    juce::String fileNameShown;
    juce::String presetName;
    std::unique_ptr<juce::XmlElement> presetRoot;
    juce::ComponentAnimator animator;
    /** Outlives the controls that use it (declared after it, they go before it). */
    CaptionLookAndFeel captionLook;

    std::unique_ptr<juce::Label> velocityLabel;
    std::unique_ptr<juce::Label> playOnClickLabel;
    std::unique_ptr<juce::ToggleButton> playOnClickToggle;
    std::unique_ptr<ScrollBoxSlider> rowsBox;
    std::unique_ptr<ScrollBoxSlider> columnsBox;
    std::unique_ptr<juce::Label> rowsLabel;
    std::unique_ptr<juce::Label> columnsLabel;
    std::unique_ptr<juce::Label> useVelocityLabel;
    std::unique_ptr<juce::ToggleButton> useVelocityToggle;
    std::unique_ptr<juce::Label> presetLabel;
    std::unique_ptr<juce::ComboBox> presetCombo;
    std::unique_ptr<juce::TextButton> autoButton;

private:
    void loadPresets();
    /** The size of the viewport that shows the panel, which the panel covers at least. */
    juce::Point<int> viewSize() const;
};
