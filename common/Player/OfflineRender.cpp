#include "OfflineRender.h"

#include "InstrumentPlayer.h"

#include <algorithm>

juce::AudioBuffer<float> OfflineRender::render (InstrumentPlayer& player, const juce::MidiBuffer& events,
                                                int blockFrames)
{
    const int block = std::max (1, blockFrames);
    const int lastEvent = events.isEmpty() ? 0 : events.getLastEventTime();
    juce::AudioBuffer<float> out (2, std::max (block, lastEvent + 1));
    out.clear();

    juce::MidiBuffer slice;
    int start = 0;
    int end = 0;
    for (;; start += block)
    {
        if (start + block > out.getNumSamples())
        {
            // Grows by half again, so a long tail costs few copies.
            out.setSize (2, std::max (start + block, out.getNumSamples() + out.getNumSamples() / 2), true, true);
        }
        slice.clear();
        slice.addEvents (events, start, block, -start);
        player.renderNextBlock (out, start, block, slice);
        end = start + block;
        if (start + block > lastEvent && player.soundingVoiceCount() == 0)
            break;
    }

    // The last voice ended inside the last block: what follows it there is silence.
    int length = end;
    while (length > std::max (start, lastEvent + 1) && out.getSample (0, length - 1) == 0.0f &&
           out.getSample (1, length - 1) == 0.0f)
        --length;
    out.setSize (2, length, true, true);
    return out;
}
