#pragma once

#include "Articulation.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The editor-side stack of articulation panels, each in its own viewport on the host's
    articulation area. Panels are always deleted before their viewports.
*/
class Instrument
{
public:
    Instrument() = default;
    ~Instrument();

    Instrument (const Instrument&) = delete;
    Instrument& operator= (const Instrument&) = delete;

    void addArticulation (juce::Component* host);
    void removeArticulation (int index);
    void removeAllArticulations();
    void moveArticulation (int from, int to);
    void resizeView (int, int);
    /** Shows viewport `index` in front and hides every other: hidden panels cost nothing to
        paint, which made every repaint of a large instrument paint every panel. */
    void showOnly (int index);
    /** Puts viewport `index` on the host's articulation area and makes its panel cover it. */
    void fitPanel (int index);

    juce::OwnedArray<Articulation> panels;
    juce::OwnedArray<juce::Viewport> viewports;
    juce::Component* host = nullptr;
    /** Where the viewports go in the host; empty: (200, 120, width - 230, height - 157). */
    juce::Rectangle<int> viewArea;
    /** Given to every panel the stack creates, to hear of its edits. */
    std::function<void()> onPanelEdit;
};
