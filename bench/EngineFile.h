#pragma once

#include "InstrumentData.h"
#include "LoudWave.h"

#include <juce_core/juce_core.h>

namespace EngineFile
{
/** A LoudWave instrument of `megabytes` that the player can be heard playing, written once to
    the temporary folder (korv-bench-engine-<MB>.kci) and kept for later runs. `why` says what
    went wrong when it cannot be written. */
inline juce::File get (int megabytes, std::string& why)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("korv-bench-engine-" + juce::String (megabytes) + ".kci");
    if (file.existsAsFile())
        return file;
    CInstrument instrument (44100);
    LoudWave::fillInstrument (instrument, megabytes);
    // LoudWave leaves the layers silent; the engine must be heard.
    for (auto& articulation : instrument.articulations)
        for (unsigned long j = 0; j < articulation.layers.size(); ++j)
        {
            articulation.SetLayerMinVolume (j, 0.5f);
            articulation.SetLayerMaxVolume (j, 1.0f);
            articulation.SetMinReleaseTimeForLayer (j, 0.05f);
            articulation.SetMaxReleaseTimeForLayer (j, 0.2f);
        }
    if (! instrument.ConvertInstrument (file.getFullPathName().toRawUTF8()))
        why = "cannot write " + file.getFullPathName().toStdString() + ": " + instrument.lastError;
    return file;
}
} // namespace EngineFile
