// Stand-in until the articulation panel lands.
#include "Articulation.h"

#include "MainComponent.h"

Articulation::Articulation (MainComponent* main) : mainComponent (main)
{
    rowsBox = new ScrollBoxSlider (this);
    columnsBox = new ScrollBoxSlider (this);
    setSize (600, 560);
}
Articulation::~Articulation()
{
    rows.clear();
    velocityBoxes.clear();
    delete rowsBox;
    delete columnsBox;
}
void Articulation::paint (juce::Graphics& g) { g.fillAll (juce::Colours::grey); }
void Articulation::resized() {}
void Articulation::changeListenerCallback (juce::ChangeBroadcaster*) {}
void Articulation::buttonClicked (juce::Button*) {}
void Articulation::comboBoxChanged (juce::ComboBox*) {}
void Articulation::insertRow (int) {}
void Articulation::deleteRow (int) {}
void Articulation::resizeGrid (int, int) {}
void Articulation::refreshGrid() {}
void Articulation::updateAllRowsVelocities() {}
void Articulation::updateAllRowsPositions (bool) {}
void Articulation::setVelocityVolume (int) {}
void Articulation::RecalculateMinMaxVolules() {}
void Articulation::fillCells (int, juce::String, int) {}
void Articulation::fillCell (int, int, juce::String, int) {}
void Articulation::SetRvgPresetFromData (float, float, float, float) {}
