#pragma once

#include "FileNames.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

/** The samples of a bank that an import uses, as WAV files in a temporary folder that goes
    with the object. Each file is named after its sample, which the instrument shows. */
class BankSampleFolder
{
public:
    BankSampleFolder();
    ~BankSampleFolder();
    BankSampleFolder (const BankSampleFolder&) = delete;
    BankSampleFolder& operator= (const BankSampleFolder&) = delete;

    /** The path written for `key` before, or empty. */
    std::string find (const std::string& key) const;

    /** Writes `frames` (interleaved, each a signed value of `bits` bits, 16 or 24) as a WAV for
        `key`; false with `problem` set when it cannot. */
    bool write (const std::string& key, const std::string& name, const std::vector<int32_t>& frames, int channels,
                int bits, double rate, std::string& path, std::string& problem);

    /** The same from little-endian PCM bytes as a WAV's "data" holds them (8 bits unsigned, 16,
        24 or 32 signed; 32 keeps its top 24). */
    bool writePcm (const std::string& key, const std::string& name, const uint8_t* bytes, size_t size, int channels,
                   int bits, double rate, std::string& path, std::string& problem);

private:
    juce::File folder;
    std::map<std::string, std::string> written;
    FileNames names;
};
