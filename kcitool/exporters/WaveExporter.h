#pragma once

#include <juce_core/juce_core.h>

#include <string>

class CWaveData;

/**
    Writes one sample's decoded values to a WAV file so that reading it back gives the same
    values: 24-bit integers when every value is a whole multiple of 2^-23 inside the 24-bit range
    (what the codec decodes to), else 32-bit floats (values at or beyond full scale, which a
    rate conversion can produce).
*/
class WaveExporter
{
public:
    /** False when the file cannot be written, with the system's reason in `problem`.
        `bitsWritten` is 24 or 32. */
    static bool write (const CWaveData& wave, unsigned int sampleRate, const juce::File& file, int& bitsWritten,
                       std::string& problem);
};
