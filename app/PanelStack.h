#pragma once

#include "ArticulationNames.h"
#include "Instrument.h"

#include <functional>

class ArtListBox;
class CInstrument;

/**
    The editor's articulation panels, the list that selects among them, and the one panel
    shown: the stack keeps that panel in front, its pointer valid, and the panels' size on
    the window's articulation area.
*/
class PanelStack
{
public:
    /** The panels go into `window`; the list shows their names. */
    PanelStack (juce::Component& window, ArtListBox& list);

    Instrument& stack() { return panels; }
    ArtListBox& list() { return articulations; }
    /** The panel the list shows selected, or none. */
    Articulation* shown() const { return current; }

    /** Brings the panel the list shows selected to the front. */
    void showSelected();
    /** Adds an empty panel at the end and selects it. */
    void addPanel();
    /** Adds an empty panel at the end; the selection stays. */
    void appendPanel();
    /** Removes the panel at `row`; the shown pointer never outlives its panel. */
    void removePanel (int row);
    void removeAllPanels();
    /** Replaces every panel by those of `instrument`, the last one selected. */
    void fillFrom (const CInstrument& instrument);
    /** Writes the panels into `instrument`'s articulations; false when they do not fit. */
    bool writeTo (CInstrument& instrument);
    /** Puts the panels on `area` of a window of `width` x `height`. */
    void layout (juce::Rectangle<int> area, int width, int height);

    /** After every change of the panel shown. */
    std::function<void()> onShownChanged;

private:
    void relayout();

    juce::Component& window;
    ArtListBox& articulations;
    Instrument panels;
    ArticulationNames names{panels};
    Articulation* current = nullptr;
    juce::Rectangle<int> area;
    int width = 0, height = 0;
};
