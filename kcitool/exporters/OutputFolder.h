#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

/**
    A folder that appears whole or not at all: files are written into a hidden staging folder
    beside the target, which takes the target's place only when everything is written. On
    failure (or when the object goes away without `commit`) the staging folder is removed.
    With force, an existing folder with files in it is written into instead: each written
    file replaces one of the same name there whole, and the others stay.
*/
class OutputFolder
{
public:
    OutputFolder() = default;
    ~OutputFolder();
    OutputFolder (const OutputFolder&) = delete;
    OutputFolder& operator= (const OutputFolder&) = delete;

    /** The target must not exist yet, or be an empty folder, or (with `force`) be a folder.
        No file written may be one of `inputs`, force or not. */
    bool begin (const std::string& target, bool force, const std::vector<juce::File>& inputs, std::string& problem);
    juce::File file (const juce::String& name) const { return staging.getChildFile (name); }
    bool commit (std::string& problem);

private:
    bool mergeInto (std::string& problem);

    juce::File target;
    juce::File staging;
    std::vector<juce::File> inputs;
    bool committed = false;
};
