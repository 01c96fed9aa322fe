/*
 * Loads a compressed instrument file into a model, wording each failure for the user, and reports
 * the rate its samples are stored at. The overload that takes an output sends the message to the
 * command's error stream.
 */
#include "KciFile.h"

#include "ToolOutput.h"

#include "InstrumentData.h"

#include <juce_core/juce_core.h>

bool KciFile::load (const std::string& path, CInstrument& instrument, std::string& problem)
{
    // A relative path is taken from the working directory; an absolute one stands as given.
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (path));
    if (! file.existsAsFile())
    {
        problem = "'" + path + (file.isDirectory() ? "' is a folder, not an instrument file" : "': no such file");
        return false;
    }
    if (instrument.LoadCompressedInstrument (file.getFullPathName().toRawUTF8()))
        return true;

    problem = "'" + path + "': ";
    // The instrument's own error is preferred; the generic words serve only when it left none.
    problem += instrument.lastError.empty() ? "the file is damaged or is not a Korvane compressed instrument"
                                            : instrument.lastError;
    return false;
}

unsigned int KciFile::storedRate (const CInstrument& instrument)
{
    if (instrument.wavePool.wavesCount > 0)
        return instrument.wavePool.ReplyWaveData (0)->sampleRate;
    return instrument.wavePool.sampleRate;
}

bool KciFile::load (const std::string& path, CInstrument& instrument, ToolOutput& output)
{
    std::string problem;
    if (load (path, instrument, problem))
        return true;
    output.error (problem);
    return false;
}
