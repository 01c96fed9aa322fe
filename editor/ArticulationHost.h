#pragma once

#include "AuditionProgress.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CInstrument;
class SampleDrops;
class SampleEnvelopes;

/**
    What an articulation panel and its cells need from the window that holds them: the window's
    size (the panel fills it), the instrument whose pool the cells fill, and the audition a cell
    click starts and how far it is, and the outlines of the samples the cells draw. The window implements it; the editor never sees the window itself.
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
    /** The audition now, read on the message thread: which start it is and how far it played. */
    virtual AuditionProgress auditionProgress() { return {}; }
    /** The outlines of the model's samples that the cells draw; none where nothing measures them. */
    virtual SampleEnvelopes* sampleEnvelopes() { return nullptr; }
};
