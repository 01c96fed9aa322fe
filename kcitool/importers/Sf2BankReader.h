#pragma once

#include "BankReader.h"

#include <map>
#include <memory>

namespace RIFF
{
class File;
}
namespace sf2
{
class File;
class Instrument;
class Sample;
}
class Sf2ZoneValues;

/**
    A SoundFont 2 bank through libgig: each preset zone crossed with each zone of its instrument
    that plays a sample is a region, key and velocity ranges intersected, release times added
    (timecents) and attenuations added (centibels, kept within 0 to 1440) as SF2 sums preset and
    instrument levels.
    A left/right pair whose sides link to each other is one stereo sample; a side without a working
    link plays as a mono sample at its zone's pan, which the mapping pairs as it pairs an SFZ
    file's hard-panned regions. Sample data is taken from the checked bytes, 24 bits
    where the bank has an "sm24" chunk.
*/
class Sf2BankReader : public BankReader
{
public:
    Sf2BankReader (const std::string& path, const RiffTree& tree);
    ~Sf2BankReader() override;

    bool readPresets (std::vector<BankPreset>& presets, std::string& problem) override;
    bool writeSample (const std::string& key, BankSampleFolder& folder, std::string& path, std::string& problem) override;

private:
    std::string path;
    const RiffTree& tree;
    // Declared before the bank, which reads from it: the bank goes first.
    std::unique_ptr<RIFF::File> riff;
    std::unique_ptr<sf2::File> bank;
    std::unique_ptr<Sf2ZoneValues> attenuations, pans;
    std::map<const sf2::Instrument*, int> instrumentIndex;
    std::map<const sf2::Sample*, int> sampleIndex;

    void addRegions (int presetIndex, BankPreset& preset);
    /** True when the left or right sample `index` and the sample it links to name each other. */
    bool linked (int index) const;
    std::vector<int32_t> frames (int sample, bool& wide) const;
};
