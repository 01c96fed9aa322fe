#pragma once

#include "ArtListBox.h"

class Instrument;

/** The articulation list's view of the editor's stack of panels: their names, in order. */
class ArticulationNames : public ArtListBox::Articulations
{
public:
    explicit ArticulationNames (Instrument& stack);

    int size() const override;
    juce::Component* panelAt (int row) const override;
    juce::String nameOf (const juce::Component& panel) const override;
    /** A panel no longer in the stack keeps its name. */
    void rename (juce::Component& panel, const juce::String& name) override;

    Instrument& stack;
};
