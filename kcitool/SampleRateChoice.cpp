#include "SampleRateChoice.h"

#include "AudioFileCheck.h"
#include "SampleRateRange.h"
#include "ToolOutput.h"

#include <algorithm>
#include <map>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
std::string fileName (const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory()
        .getChildFile (juce::String::fromUTF8 (path.c_str()))
        .getFileName()
        .toStdString();
}
} // namespace

unsigned int SampleRateChoice::rateOf (const std::string& path, bool& cutOff)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
    // The headers are checked before a JUCE reader sees them: its readers trust declared
    // chunk lengths, and a damaged file would have them allocate gigabytes.
    {
        auto stream = file.createInputStream();
        if (stream == nullptr)
            return 0;
        CAudioFileCheck check;
        juce::BufferedInputStream buffered (stream.release(), 65536, true);
        if (!check.check (buffered))
            return 0;
        cutOff = check.cutOff;
    }
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // By content, as the pool reads it: AIFF named ".wav" is found in real kits.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file.createInputStream()));
    if (reader == nullptr || !SampleRateRange::IsSane ((uint64_t)reader->sampleRate))
        return 0;
    return (unsigned int)reader->sampleRate;
}

SampleRateChoice SampleRateChoice::choose (const CSampleMapping& mapping, unsigned int askedRate)
{
    SampleRateChoice choice;
    const auto files = mapping.files();
    std::vector<unsigned int> rates;
    unsigned int highest = 0;
    for (const auto& file : files)
    {
        bool cutOff = false;
        rates.push_back (rateOf (file, cutOff));
        highest = std::max (highest, rates.back());
        if (cutOff)
            choice.cutOff.push_back (file);
    }

    choice.asked = askedRate != 0;
    choice.rate = choice.asked              ? askedRate
                  : highest != 0            ? highest
                  : mapping.sampleRate != 0 ? mapping.sampleRate
                                            : 44100;
    for (size_t i = 0; i < files.size(); ++i)
        if (rates[i] != 0 && rates[i] != choice.rate)
            choice.converted.push_back (files[i]);
    return choice;
}

void SampleRateChoice::report (ToolOutput& output, const std::string& subject) const
{
    // One run may build several instruments (a bank's presets): the note says whose it is.
    const std::string whose = subject.empty() ? std::string() : "'" + subject + "': ";
    // Read, such a file gives the frames it holds: a kit plays on, but the user should know.
    for (const auto& file : cutOff)
        output.warning (whose + "the sample '" + file + "' is cut short: its header claims more audio than the file holds");
    // A name that two converted files share is told with its folder's: articulations often
    // hold files of the same names.
    std::map<std::string, int> uses;
    for (const auto& file : converted)
        ++uses[fileName (file)];
    std::string names;
    for (size_t i = 0; i < converted.size() && i < kNamesShown; ++i)
    {
        const auto name = fileName (converted[i]);
        const auto folder = juce::File::getCurrentWorkingDirectory()
                                .getChildFile (juce::String::fromUTF8 (converted[i].c_str()))
                                .getParentDirectory()
                                .getFileName()
                                .toStdString();
        names += (i == 0 ? "" : ", ") + (uses[name] > 1 ? folder + "/" + name : name);
    }
    if (converted.size() > kNamesShown)
        names += " and " + std::to_string (converted.size() - kNamesShown) + " more";
    const std::string samples = std::to_string (converted.size()) + (converted.size() == 1 ? " sample" : " samples");

    if (asked)
    {
        if (!converted.empty())
            output.note (whose + samples + " converted to " + std::to_string (rate) + " Hz: " + names);
        return;
    }
    output.note (whose + "the instrument is at " + std::to_string (rate) + " Hz, the highest rate of its samples" +
                 (converted.empty() ? std::string() : "; " + samples + " converted to it: " + names));
}
