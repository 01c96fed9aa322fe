#pragma once

#include "InstrumentData.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <string>
#include <vector>

/**
    What a save of an opened instrument must hold, after another program changed the file it
    was opened from: every edit, and each sample either exactly as it was opened or left out.
*/
namespace SavedInstrumentCheck
{
/** Every value of a sample, its rest read from its file when it is there. */
inline std::vector<float> decoded (const CWaveData& wave)
{
    std::vector<float> values (wave.ReplySamplesCount());
    wave.decodeToBuffer (values.data());
    return values;
}

/** Loads `saved` and a copy of the file as it was `opened` (converted to `rate` as the window
    converts); checks that the saved file is at `rate`, that its one articulation is named
    `name`, that no sample named in `leftOut` is in it, and that every sample it has by a name
    the opened file has too holds the same values. Returns the names of the saved articulation's
    first layer's samples, slot by slot ("" for an empty slot). */
inline std::vector<std::string> slotNames (const juce::File& opened, const juce::File& saved, uint32_t rate,
                                           const std::string& name, const std::vector<std::string>& leftOut)
{
    CInstrument was (44100), now (rate);
    EXPECT_TRUE (was.LoadCompressedInstrument (opened.getFullPathName().toRawUTF8())) << was.lastError;
    was.SetSampleRate (rate);
    EXPECT_TRUE (now.LoadCompressedInstrument (saved.getFullPathName().toRawUTF8())) << now.lastError;
    EXPECT_EQ (now.wavePool.sampleRate, rate);
    if (now.articulations.size() != 1 || now.articulations[0].layers.empty())
    {
        ADD_FAILURE() << "not one articulation with a layer";
        return {};
    }
    EXPECT_EQ (now.articulations[0].name, name);

    std::vector<std::string> names;
    for (const auto& slot : now.articulations[0].layers[0].multyWaves)
    {
        if (slot.waveIdx >= now.wavePool.wavesCount)
        {
            names.emplace_back();
            continue;
        }
        const auto& wave = *now.wavePool.ReplyWaveData (slot.waveIdx);
        names.push_back (wave.displayName);
        EXPECT_EQ (std::count (leftOut.begin(), leftOut.end(), wave.displayName), 0) << wave.displayName;
        for (uint32_t i = 0; i < was.wavePool.wavesCount; ++i)
        {
            if (was.wavePool.ReplyWaveData (i)->displayName == wave.displayName)
            {
                EXPECT_EQ (decoded (wave), decoded (*was.wavePool.ReplyWaveData (i)))
                    << "\"" << wave.displayName << "\" is not the sample as it was opened";
            }
        }
    }
    return names;
}
} // namespace SavedInstrumentCheck
