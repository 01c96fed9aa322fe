#pragma once

#include "SampleCell.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class Articulation;

/** One velocity layer of the grid: a line of cells with a drag handle at its left.
    Dragging the row moves it to another position; right-click or Ctrl-click offers
    "Insert Row" and "Delete Row". */
class SampleRow : public juce::Component,
                  public juce::ComponentDragger
{
public:
    explicit SampleRow (Articulation* owner);
    ~SampleRow() override;

    void addCell (int slotNumber);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::OwnedArray<SampleCell> cells;
    int rowIndex = 0;
    juce::Path handlePath;
    Articulation* owner = nullptr;
    int dropIndex = 0;
    float velocity = 0.0f;
    float minVolume = 0.0f;
    float maxVolume = 0.0f;
    /** The release times of the layer this row was opened from; written back while the
        panel's release values are still the file's (`Articulation::keepsFileReleaseTimes`). */
    float minReleaseTime = 0.0f;
    float maxReleaseTime = 0.0f;

    /** Menu item ids of the row menu. */
    static constexpr int kInsertRowItem = 1;
    static constexpr int kDeleteRowItem = 2;

private:
    /** Presses left of this x (the handle's tail) only open the menu; presses right of it
        also drag the row. */
    static constexpr int kDragAreaLeft = 55;
    bool dragging = false;
};
