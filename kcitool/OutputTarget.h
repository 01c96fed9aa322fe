#pragma once

#include <juce_core/juce_core.h>
#include <string>
#include <vector>

class CInstrument;
class CSampleMapping;

/**
    The file a command writes (its -o), checked before any work is done: an existing file is
    replaced only with --force, and never when it is one of the command's own inputs, --force
    or not (the command would destroy what it reads). The writing itself replaces the target
    only when every byte is on the disk, and a failure says the system's reason.
*/
class OutputTarget
{
public:
    /** `path` as the user gave it, relative to the working folder. */
    OutputTarget (const std::string& path, bool force);

    /** False, with `problem`, when the target is a folder, exists without --force, or is the
        same file as one of `inputs`. */
    bool check (const std::vector<juce::File>& inputs, std::string& problem) const;

    /** Writes `instrument` as a ".kci". */
    bool writeInstrument (CInstrument& instrument, std::string& problem) const;
    /** Writes `size` bytes. */
    bool writeBytes (const void* data, size_t size, std::string& problem) const;
    /** Writes `size` bytes to `file`, replacing it only when all are on the disk; false with
        the reason (the system's, in words a user knows) in `why`. */
    static bool writeFile (const juce::File& file, const void* data, size_t size, std::string& why);

    /** The files a mapping names and its source (a folder, an .sfz, a mapping file): a
        command's inputs when it builds an instrument. */
    static std::vector<juce::File> inputsOf (const CSampleMapping& mapping, const std::string& source);

    /** A path given on the command line, as a file: relative to the working folder. */
    static juce::File argumentFile (const std::string& path);
    /** True when `a` and `b` name one file: the same path once links are followed (compared as
        the file system compares names), or the same file under two names (a hard link, or a
        case-insensitive volume), known by its identifier, size and time. */
    static bool sameFile (const juce::File& a, const juce::File& b);
    /** The first of `inputs` that is the same file as `output`; null when none is. */
    static const juce::File* findSame (const juce::File& output, const std::vector<juce::File>& inputs);

    const std::string given;
    const juce::File file;
    const bool force;
};
