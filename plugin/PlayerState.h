#pragma once

#include <juce_core/juce_core.h>

/**
    What the plugin saves in a song, and what hosts and scripts may write for it: the UTF-8 XML
    text <KorvPlayer file="/absolute/path.kci" articulation="-1"/>. Articulation -1 (or none
    given) plays the instrument as a kit; N >= 0 plays articulation N on every key. The plugin
    adds a status attribute ("loading", "ready", "missing", "damaged") that it ignores on the
    way back in.
*/
class PlayerState
{
public:
    juce::String file;
    int articulation = -1;
    juce::String status;

    /** False when `data` is not a KorvPlayer element (the state is then left as it was). */
    bool fromData (const void* data, size_t size);
    juce::MemoryBlock toData() const;
};
