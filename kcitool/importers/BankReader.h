#pragma once

#include "BankPreset.h"
#include "DroppedFeatures.h"

#include <memory>
#include <string>
#include <vector>

class BankSampleFolder;
class RiffTree;

/**
    Reads a sampler bank through libgig in two steps: first every preset's regions (cheap), then
    only the samples the chosen presets play. Readers are made for a file that BankFileCheck has
    passed, and keep libgig's objects open between the steps; libgig's exceptions end as a
    problem, never leave a reader.
*/
class BankReader
{
public:
    enum class Format
    {
        sf2,
        dls,
        gig
    };

    virtual ~BankReader() = default;

    virtual bool readPresets (std::vector<BankPreset>& presets, std::string& problem) = 0;
    /** Writes the sample that `key` names (from a region's `sample`) into `folder`; `path` is its file. */
    virtual bool writeSample (const std::string& key, BankSampleFolder& folder, std::string& path, std::string& problem) = 0;

    /** A reader for `path`, whose bytes `tree` holds (checked). */
    static std::unique_ptr<BankReader> open (Format format, const std::string& path, const RiffTree& tree);

    DroppedFeatures dropped;
};
