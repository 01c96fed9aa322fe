#pragma once

#include "BankReader.h"

#include <memory>

namespace RIFF
{
class File;
}
namespace gig
{
class File;
class Region;
class Sample;
}

/**
    A GIG bank through libgig: each instrument a preset, each dimension region that plays a
    sample a region, its velocity zone the velocity range (a layer) and its round-robin zone
    the sequence position (a cell), its EG1 release the release time. A sample-channel dimension
    plays the stereo sample whole; of other dimensions only the first zone is taken.
*/
class GigBankReader : public BankReader
{
public:
    explicit GigBankReader (const std::string& path);
    ~GigBankReader() override;

    bool readPresets (std::vector<BankPreset>& presets, std::string& problem) override;
    bool writeSample (const std::string& key, BankSampleFolder& folder, std::string& path, std::string& problem) override;

private:
    std::string path;
    // Declared before the bank, which reads from it: the bank goes first.
    std::unique_ptr<RIFF::File> riff;
    std::unique_ptr<gig::File> bank;
    std::vector<gig::Sample*> samples;

    void addRegions (gig::Region& region, BankPreset& preset);
};
