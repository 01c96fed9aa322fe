#pragma once

#include "BankReader.h"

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
    that plays a wave a region of its key and velocity range and gain.
*/
class DlsBankReader : public BankReader
{
public:
    explicit DlsBankReader (const std::string& path);
    ~DlsBankReader() override;

    bool readPresets (std::vector<BankPreset>& presets, std::string& problem) override;
    bool writeSample (const std::string& key, BankSampleFolder& folder, std::string& path, std::string& problem) override;

private:
    std::string path;
    std::unique_ptr<RIFF::File> riff;
    std::unique_ptr<DLS::File> bank;
    std::vector<DLS::Sample*> samples;
};
