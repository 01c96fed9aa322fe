#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CInstrument;
class SampleDrops;

/**
    What an articulation panel and its cells need from the window that holds them: the window's
    size (the panel fills it), the instrument whose pool the cells fill, and the audition a cell
    click starts. The window implements it; the editor never sees the window itself.
*/
class ArticulationHost
{
public:
    virtual ~ArticulationHost() = default;

    /** The window's width and height, which the panel's size follows. */
    virtual juce::Point<int> hostSize() const = 0;
    /** The model whose pool the cells fill and name; none while there is no model. */
    virtual CInstrument* editedInstrument() = 0;
    /** Plays the pool sample `waveIndex` from its start, as a click on a cell does. */
    virtual void auditionWave (int waveIndex) = 0;
    /** The loader that reads dropped files off the message thread; none: cells read them at once. */
    virtual SampleDrops* sampleDrops() { return nullptr; }
};
