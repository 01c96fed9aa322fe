#pragma once

#include "BankReader.h"
#include "DlsReleaseTimes.h"

#include <map>
#include <memory>

namespace RIFF
{
class File;
}
namespace DLS
{
class File;
class Sample;
}

/**
    A DLS bank through libgig: each instrument a preset (its MIDI bank and program), each region
    that plays a wave a region of its key and velocity range, gain and release time (the
    region's articulation, else its instrument's, else DLS's default).
*/
class DlsBankReader : public BankReader
{
public:
    /** `tree` holds the checked bytes of `path`, from which the release times are read. */
    DlsBankReader (const std::string& path, const RiffTree& tree);
    ~DlsBankReader() override;

    bool readPresets (std::vector<BankPreset>& presets, std::string& problem) override;
    bool writeSample (const std::string& key, BankSampleFolder& folder, std::string& path, std::string& problem) override;

private:
    std::string path;
    // Declared before the bank, which reads from it: the bank goes first.
    std::unique_ptr<RIFF::File> riff;
    std::unique_ptr<DLS::File> bank;
    std::vector<DLS::Sample*> samples;
    DlsReleaseTimes releases;
};
