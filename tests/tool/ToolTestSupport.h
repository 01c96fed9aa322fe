#pragma once

#include "InstrumentData.h"
#include "TestAudioFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

/** Runs kcitool's commands in-process on files in a fresh temporary folder. */
class ToolTest : public ::testing::Test
{
public:
    TestAudioFiles::TempFolder temp;
    std::string out, err;

    /** Runs the tool with `args`; paths in them are taken relative to the temporary folder. */
    int run (const std::vector<std::string>& args);
    std::string path (const std::string& relative) const;

    /** A 16-bit WAV of a sine at `amplitude` (mono or stereo). */
    void writeWav (const std::string& relative, float amplitude, int frames = 6000, double rate = 44100.0,
                   int channels = 1);

    /** Loads a ".kci" of the folder at its own rate; fails the test when it cannot. */
    static void load (const std::string& file, CInstrument& instrument);

    /** The decoded values of a pool sample. */
    static std::vector<float> decoded (const CInstrument& instrument, unsigned long index);
    /** The pool index held by a slot (kEmptyWaveIdx for an empty one). */
    static unsigned long slot (CInstrument& instrument, size_t articulation, size_t layer, size_t slotNumber);
    /** Every file and folder in the temporary folder, recursively, as relative paths. */
    std::vector<std::string> listing() const;
};
