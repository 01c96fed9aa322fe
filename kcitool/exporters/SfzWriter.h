#pragma once

#include <ostream>
#include <string>
#include <vector>

class CInstrument;

/**
    Writes an instrument as SFZ over already written sample files: articulation i on note
    36 + i (a group labelled with its name), each layer a velocity range from its velocity to
    just below the next layer's, its slots a round robin (`seq_position` is the slot, so an
    empty slot keeps its place), each region labelled with its sample's display name, the
    volume as `volume` in dB (the layer's maximum) with a velocity curve from the layer's minimum
    to its maximum, and the release time as `ampeg_release` at velocity 0 growing by
    `ampeg_vel2release` to the layer's maximum. Import reads all of it back as it was.
*/
class SfzWriter
{
public:
    /** The note of the first articulation. */
    static constexpr int kFirstNote = 36;

    static void write (CInstrument& instrument, const std::vector<std::string>& fileNames, const std::string& source,
                       std::ostream& out);
};
