#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <vector>

/** Writes audio fixtures with JUCE's own writers, so tests need no shipped sample files. */
namespace TestAudioFiles
{
/** Interleaved values in [-1, 1] for `frames` frames of `channels` channels. */
using Generator = std::function<float (int frame, int channel)>;

/** Writes a WAV ("wav") or AIFF ("aiff") file. JUCE writes every 32-bit WAV as floats, so a
    32-bit WAV from here is a float WAV. */
bool write (const juce::File& file, const juce::String& format, double sampleRate, int channels, int bitsPerSample,
            int frames, const Generator& generator);

/** A sine of `frequency` Hz at `amplitude`. */
Generator sine (double frequency, double sampleRate, float amplitude = 0.5f);

/** A fresh temporary folder, deleted with the object. */
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    const juce::File& get() const { return folder; }
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

private:
    juce::File folder;
};
} // namespace TestAudioFiles
