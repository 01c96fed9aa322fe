#include "DlsBankReader.h"

#include "BankReleaseTime.h"
#include "BankSampleFolder.h"
#include "DlsReleaseTimes.h"
#include "LibgigQuiet.h"

#include <DLS.h>

#include <algorithm>
#include <cstdlib>

namespace
{
/** DLS gains are in 1/655360 dB. */
constexpr double kGainUnitsPerDb = 655360.0;
}

DlsBankReader::DlsBankReader (const std::string& file, const RiffTree& tree) : path (file), releases (tree) {}

// Out of line, where libgig's types are complete.
DlsBankReader::~DlsBankReader() = default;

bool DlsBankReader::readPresets (std::vector<BankPreset>& presets, std::string& problem)
{
    return LibgigQuiet::guard (problem, [&]
    {
        riff = std::make_unique<RIFF::File> (path);
        bank = std::make_unique<DLS::File> (riff.get());
        std::map<DLS::Sample*, size_t> index;
        for (DLS::Sample* sample = bank->GetFirstSample(); sample != nullptr; sample = bank->GetNextSample())
        {
            index[sample] = samples.size();
            samples.push_back (sample);
        }
        size_t instrumentIndex = 0;
        for (DLS::Instrument* instrument = bank->GetFirstInstrument(); instrument != nullptr;
             instrument = bank->GetNextInstrument(), ++instrumentIndex)
        {
            BankPreset preset;
            preset.bank = instrument->MIDIBank;
            preset.program = (int) std::min<uint32_t> (instrument->MIDIProgram, 127);
            preset.name = instrument->pInfo->Name;
            size_t regionIndex = 0;
            for (DLS::Region* region = instrument->GetFirstRegion(); region != nullptr;
                 region = instrument->GetNextRegion(), ++regionIndex)
            {
                DLS::Sample* sample = region->GetSample();
                if (sample == nullptr || index.count (sample) == 0)
                    continue;
                SfzReader::Opcodes opcodes;
                opcodes["sample"] = std::to_string (index[sample]);
                opcodes["lokey"] = std::to_string (std::min<int> (region->KeyRange.low, 127));
                opcodes["hikey"] = std::to_string (std::min<int> (region->KeyRange.high, 127));
                // DLS level 1 regions leave the velocity range at zero: all velocities.
                const bool velocities = region->VelocityRange.high != 0;
                opcodes["lovel"] = std::to_string (velocities ? std::min<int> (region->VelocityRange.low, 127) : 0);
                opcodes["hivel"] = std::to_string (velocities ? std::min<int> (region->VelocityRange.high, 127) : 127);
                opcodes["volume"] = std::to_string (region->Gain / kGainUnitsPerDb);
                opcodes["ampeg_release"] =
                    BankReleaseTime::opcode (releases.seconds (instrumentIndex, regionIndex), dropped, preset.name);
                // The sample's file is named for the file system; the instrument shows the bank's name.
                opcodes["group_label"] = sample->pInfo->Name;
                opcodes["region_label"] = opcodes["group_label"];
                preset.regions.push_back (opcodes);
            }
            preset.dropped = dropped.take();
            presets.push_back (std::move (preset));
        }
        return true;
    });
}

bool DlsBankReader::writeSample (const std::string& key, BankSampleFolder& folder, std::string& written, std::string& problem)
{
    const size_t index = (size_t) std::strtoul (key.c_str(), nullptr, 10);
    if (index >= samples.size())
    {
        problem = "has no sample '" + key + "'";
        return false;
    }
    DLS::Sample* sample = samples[index];
    return LibgigQuiet::guard (problem, [&]
    {
        const auto* data = static_cast<const uint8_t*> (sample->LoadSampleData());
        const bool ok = folder.writePcm (key, sample->pInfo->Name, data, (size_t) sample->GetSize(), sample->Channels,
                                         sample->BitDepth, sample->SamplesPerSecond, written, problem);
        sample->ReleaseSampleData();
        return ok;
    });
}
