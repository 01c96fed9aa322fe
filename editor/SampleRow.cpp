// Stand-in until the grid lands.
#include "SampleRow.h"

SampleRow::SampleRow (Articulation* o) : owner (o) {}
SampleRow::~SampleRow() = default;
void SampleRow::addCell (int slot)
{
    auto* cell = cells.add (new SampleCell (slot, owner));
    addAndMakeVisible (cell);
    cell->setBounds (100 + 150 * (cells.size() - 1), 5, 140, 40);
}
void SampleRow::mouseDown (const juce::MouseEvent&) {}
void SampleRow::mouseDrag (const juce::MouseEvent&) {}
void SampleRow::mouseUp (const juce::MouseEvent&) {}
void SampleRow::paint (juce::Graphics&) {}
void SampleRow::resized() {}
