#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <string>

/**
    The events of a standard MIDI file at the frames where they fall at a rate: every track
    merged, meta events left out. Note-offs are taken as the file has them (JUCE's reader would
    otherwise invent some). The renderer and the tests that compare a host with it read files
    through this one function, so both place every event on the same frame.
*/
class MidiFileEvents
{
public:
    /** Fills `events` (sample positions from 0) from the file in `stream`; false with `problem`
        set when the stream is not a MIDI file. */
    static bool read (juce::InputStream& stream, double rate, juce::MidiBuffer& events, std::string& problem);

    /** The frame of an event `seconds` after the start. */
    static int frameAt (double seconds, double rate);
};
