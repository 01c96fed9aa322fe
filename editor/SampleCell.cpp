// Stand-in until the grid lands.
#include "SampleCell.h"

SampleCell::SampleCell (int slot, Articulation* o) : slotNumber (slot), owner (o) {}
SampleCell::~SampleCell() { stopTimer(); }
void SampleCell::setCellInfos (const juce::String&) {}
void SampleCell::setCellInfoFromInstrument (int index, const juce::String&) { waveIndex = index; }
void SampleCell::CalcRMS() {}
void SampleCell::mouseDown (const juce::MouseEvent&) {}
void SampleCell::mouseDrag (const juce::MouseEvent&) {}
void SampleCell::mouseUp (const juce::MouseEvent&) {}
void SampleCell::paint (juce::Graphics&) {}
void SampleCell::timerCallback() {}
bool SampleCell::isInterestedInDragSource (const SourceDetails&) { return true; }
void SampleCell::itemDragEnter (const SourceDetails&) {}
void SampleCell::itemDragMove (const SourceDetails&) {}
void SampleCell::itemDragExit (const SourceDetails&) {}
void SampleCell::itemDropped (const SourceDetails&) {}
