#pragma once

#include <juce_core/juce_core.h>

#include <string>

/**
    A folder that appears whole or not at all: files are written into a hidden staging folder
    beside the target, which takes the target's place only when everything is written. On
    failure (or when the object goes away without `commit`) the staging folder is removed.
*/
class OutputFolder
{
public:
    OutputFolder() = default;
    ~OutputFolder();
    OutputFolder (const OutputFolder&) = delete;
    OutputFolder& operator= (const OutputFolder&) = delete;

    /** The target must not exist yet, or be an empty folder. */
    bool begin (const std::string& target, std::string& problem);
    juce::File file (const juce::String& name) const { return staging.getChildFile (name); }
    bool commit (std::string& problem);

private:
    juce::File target;
    juce::File staging;
    bool committed = false;
};
