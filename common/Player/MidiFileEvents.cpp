/*
 * Reads a standard MIDI file into a MidiBuffer whose positions are frames at a given rate: tick
 * times become seconds, every track's non-meta events go into one buffer, and frameAt rounds each
 * time to its frame.
 */
#include "MidiFileEvents.h"

#include <cmath>
#include <limits>

bool MidiFileEvents::read (juce::InputStream& stream, double rate, juce::MidiBuffer& events, std::string& problem)
{
    juce::MidiFile file;
    // Passing false keeps the file's own note-offs rather than having the reader add matching
    // ones.
    if (!file.readFrom (stream, false))
    {
        problem = "not a standard MIDI file";
        return false;
    }
    file.convertTimestampTicksToSeconds();
    events.clear();
    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        const auto& track = *file.getTrack (t);
        for (const auto* holder : track)
        {
            if (holder->message.isMetaEvent())
                continue;
            events.addEvent (holder->message, frameAt (holder->message.getTimeStamp(), rate));
        }
    }
    return true;
}

int MidiFileEvents::frameAt (double seconds, double rate)
{
    // Negative times land on frame 0; for example 1.5 s at 48000 Hz rounds to frame 72000.
    const double frame = std::round (std::max (0.0, seconds) * rate);
    // A MIDI buffer counts frames in an int: a file longer than that (12 hours at 48 kHz) ends there.
    return frame >= (double)std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : (int)frame;
}
