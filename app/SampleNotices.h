#pragma once

#include <cstdint>
#include <juce_core/juce_core.h>
#include <string>
#include <vector>

class CWaveDataPool;

/**
    The words the window uses about samples that can no longer be read from the instrument file
    they were opened from (another program changed it): when the change is noticed, before a
    save that will leave them out, and after a save that did. Each names the samples, a long
    list shortened, and says what happens to them.
*/
class SampleNotices
{
public:
    /** The display names of the pool's samples at `indices`. */
    static std::vector<std::string> namesOf (const CWaveDataPool& pool, const std::vector<uint32_t>& indices);
    /** The names in quotes, separated by commas; past kNamesShown, "and N more". */
    static juce::String listOf (const std::vector<std::string>& names);

    static juce::String fileChanged (const std::vector<std::string>& names);
    static juce::String beforeSave (const std::vector<std::string>& names);
    static juce::String afterSave (const std::vector<std::string>& names);
    /** A rate change from `oldRate` to `newRate` that could not be made because of them. */
    static juce::String notConverted (uint32_t newRate, uint32_t oldRate, const std::vector<std::string>& names);
    /** A save to the file named `target` that stopped because the open file changed meanwhile. */
    static juce::String changedDuringSave (const juce::String& target, const std::vector<std::string>& names);

    /** Names a message box shows before the rest is counted: a dozen lines of names would
        push the message's meaning off the box. */
    static constexpr size_t kNamesShown = 5;
};
