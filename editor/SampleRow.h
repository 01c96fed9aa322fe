#pragma once

#include "SampleCell.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Articulation;

/** One velocity layer of the grid: a line of cells with a drag handle at its left. */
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
};
