// Stand-in until the articulation list lands.
#include "ArtListBox.h"

#include "Instrument.h"

ArtListBox::ArtListBox (juce::ChangeListener* listener) : juce::ListBox ("d+d source", nullptr), changeListener (listener)
{
    setMultipleSelectionEnabled (false);
    addChangeListener (changeListener);
}
ArtListBox::~ArtListBox() { removeChangeListener (changeListener); }
int ArtListBox::getNumRows() { return instrument != nullptr ? instrument->panels.size() : 0; }
void ArtListBox::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    g.fillAll (selected ? juce::Colours::lightblue : juce::Colours::lightblue.withAlpha (0.1f));
    if (instrument != nullptr && instrument->panels[row] != nullptr)
        g.drawText (instrument->panels[row]->articulationName, 5, 0, width, height, juce::Justification::centredLeft);
}
void ArtListBox::selectedRowsChanged (int row)
{
    if (row >= 0)
        sendChangeMessage();
}
void ArtListBox::listBoxItemDoubleClicked (int, const juce::MouseEvent&) {}
juce::var ArtListBox::getDragSourceDescription (const juce::SparseSet<int>&) { return {}; }
void ArtListBox::labelTextChanged (juce::Label*) {}
void ArtListBox::paint (juce::Graphics& g) { g.fillAll (juce::Colours::white.withAlpha (0.9f)); }
