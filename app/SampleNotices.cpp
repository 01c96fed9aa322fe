#include "SampleNotices.h"

#include "WaveDataPool.h"

namespace
{
/** What becomes of samples that can no longer be read from the open file, however it is found. */
const char* const kWhatBecomesOfThem = "They play only their first moments, and the next save leaves them out, with "
                                       "their cells saved empty. Every edit is kept.";
} // namespace

std::vector<std::string> SampleNotices::namesOf (const CWaveDataPool& pool, const std::vector<uint32_t>& indices)
{
    std::vector<std::string> names;
    for (const auto index : indices)
    {
        auto name = pool.GetDisplayName (index);
        // A sample always has a name in the editor's cells; the pool's index stands in without one.
        names.push_back (name.empty() ? "sample " + std::to_string (index + 1) : name);
    }
    return names;
}

juce::String SampleNotices::listOf (const std::vector<std::string>& names)
{
    juce::String list;
    const size_t shown = std::min (names.size(), kNamesShown);
    for (size_t i = 0; i < shown; ++i)
    {
        if (i > 0)
            list << (i + 1 == shown && shown == names.size() ? " and " : ", ");
        list << "\"" << juce::String::fromUTF8 (names[i].c_str()) << "\"";
    }
    if (names.size() > shown)
        list << " and " << juce::String ((int)(names.size() - shown)) << " more";
    return list;
}

juce::String SampleNotices::fileChanged (const std::vector<std::string>& names)
{
    return "Another program changed the instrument file since it was opened. These samples can no longer be "
           "read from it: " +
           listOf (names) + ".\n\n" + kWhatBecomesOfThem;
}

juce::String SampleNotices::beforeSave (const std::vector<std::string>& names)
{
    return "This save leaves out samples that can no longer be read from the instrument file, which another "
           "program changed since it was opened: " +
           listOf (names) + ".\n\nTheir cells are saved empty; everything else is saved as it is.";
}

juce::String SampleNotices::afterSave (const std::vector<std::string>& names)
{
    return "The instrument was saved without these samples, which could no longer be read from the file they "
           "were opened from: " +
           listOf (names) + ".\n\nTheir cells were saved empty.";
}

juce::String SampleNotices::changedDuringSave (const juce::String& target, const std::vector<std::string>& names)
{
    return "The instrument was not saved: another program changed the instrument file while it was being saved, "
           "and these samples can no longer be read from it: " +
           listOf (names) + ".\n\nNothing was written; \"" + target + "\" is as it was. " + kWhatBecomesOfThem;
}

juce::String SampleNotices::notConverted (uint32_t newRate, uint32_t oldRate, const std::vector<std::string>& names)
{
    return "The samples could not be converted to " + juce::String (newRate) +
           " Hz: another program changed the instrument file since it was opened, and these samples can no longer "
           "be read from it: " +
           listOf (names) + ".\n\nEvery sample stays at " + juce::String (oldRate) + " Hz. " + kWhatBecomesOfThem;
}
