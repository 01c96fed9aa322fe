#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace AudioTest
{
/** Pumps messages until the JACK device reports `count` active outputs; false after 20 s.

    JUCE re-reads which of its ports are connected only when JACK tells it of a connection,
    and jack2 makes a new connection visible only after its next process cycle (a client that
    asks earlier waits one period, then reads the old graph). On a busy machine JUCE can
    therefore settle on one output for good. While the count is wrong, the server is told of
    a connection now and then (two of its own ports, joined and parted), so that JUCE reads
    again once the graph has switched. */
bool waitForActiveOutputs (juce::AudioIODevice& device, int count);
} // namespace AudioTest
