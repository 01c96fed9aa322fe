#include "GigBankReader.h"

#include "BankReleaseTime.h"
#include "BankSampleFolder.h"
#include "LibgigQuiet.h"

#include <gig.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
/** The top velocity of zone `zone` of dimension `d` in dimension region `index`: the limit the
    file sets (gig3 per dimension region, gig2 per region), else an even split of 128. */
int upperVelocity (gig::Region& region, uint32_t index, int d, int zone)
{
    const gig::DimensionRegion* dimensionRegion = region.pDimensionRegions[index];
    if (dimensionRegion != nullptr && dimensionRegion->DimensionUpperLimits[d] != 0)
        return std::min<int> (dimensionRegion->DimensionUpperLimits[d], 127);
    if (dimensionRegion != nullptr && dimensionRegion->VelocityUpperLimit != 0)
        return std::min<int> (dimensionRegion->VelocityUpperLimit, 127);
    const int zones = std::max<int> (region.pDimensionDefinitions[d].zones, 1);
    return (zone + 1) * 128 / zones - 1;
}
} // namespace

GigBankReader::GigBankReader (const std::string& file) : path (file) {}

// Out of line, where libgig's types are complete.
GigBankReader::~GigBankReader() = default;

bool GigBankReader::readPresets (std::vector<BankPreset>& presets, std::string& problem)
{
    return LibgigQuiet::guard (problem, [&]
    {
        riff = std::make_unique<RIFF::File> (path);
        bank = std::make_unique<gig::File> (riff.get());
        for (gig::Sample* sample = bank->GetFirstSample(); sample != nullptr; sample = bank->GetNextSample())
            samples.push_back (sample);
        for (gig::Instrument* instrument = bank->GetFirstInstrument(); instrument != nullptr;
             instrument = bank->GetNextInstrument())
        {
            BankPreset preset;
            preset.bank = instrument->MIDIBank;
            preset.program = (int) std::min<uint32_t> (instrument->MIDIProgram, 127);
            preset.name = instrument->pInfo->Name;
            for (gig::Region* region = instrument->GetFirstRegion(); region != nullptr; region = instrument->GetNextRegion())
                addRegions (*region, preset);
            preset.dropped = dropped.take();
            presets.push_back (std::move (preset));
        }
        return true;
    });
}

void GigBankReader::addRegions (gig::Region& region, BankPreset& preset)
{
    const uint32_t count = std::min<uint32_t> (region.DimensionRegions, 256);
    const uint32_t dimensions = std::min<uint32_t> (region.Dimensions, 8);
    for (uint32_t index = 0; index < count; ++index)
    {
        gig::DimensionRegion* dimensionRegion = region.pDimensionRegions[index];
        if (dimensionRegion == nullptr || dimensionRegion->pSample == nullptr)
            continue;
        const auto sample = std::find (samples.begin(), samples.end(), dimensionRegion->pSample);
        if (sample == samples.end())
            continue;

        int lovel = 0, hivel = 127, position = 1, shift = 0;
        bool taken = true;
        for (uint32_t d = 0; d < dimensions && taken; ++d)
        {
            const auto& definition = region.pDimensionDefinitions[d];
            const int zone = (int) (index >> shift) & ((1 << definition.bits) - 1);
            taken = zone < std::max<int> (definition.zones, 1);
            if (definition.dimension == gig::dimension_velocity)
            {
                hivel = upperVelocity (region, index, (int) d, zone);
                lovel = zone == 0 ? 0 : upperVelocity (region, index - (1u << shift), (int) d, zone - 1) + 1;
            }
            else if (definition.dimension == gig::dimension_roundrobin
                     || definition.dimension == gig::dimension_roundrobinkeyboard
                     || definition.dimension == gig::dimension_random)
                position = zone + 1;
            else if (definition.dimension == gig::dimension_samplechannel)
                taken = taken && zone == 0; // the stereo sample plays whole from the first zone
            else if (definition.dimension != gig::dimension_none && zone > 0)
            {
                dropped.add ("GIG dimensions other than velocity and round robin");
                taken = false;
            }
            shift += definition.bits;
        }
        if (! taken || lovel > hivel)
            continue;

        SfzReader::Opcodes opcodes;
        opcodes["sample"] = std::to_string (sample - samples.begin());
        opcodes["lokey"] = std::to_string (std::min<int> (region.KeyRange.low, 127));
        opcodes["hikey"] = std::to_string (std::min<int> (region.KeyRange.high, 127));
        opcodes["lovel"] = std::to_string (lovel);
        opcodes["hivel"] = std::to_string (hivel);
        opcodes["seq_position"] = std::to_string (position);
        opcodes["ampeg_release"] = BankReleaseTime::opcode (dimensionRegion->EG1Release, dropped, preset.name);
        if (dimensionRegion->SampleAttenuation > 0.0 && std::isfinite (dimensionRegion->SampleAttenuation))
            opcodes["volume"] = std::to_string (20.0 * std::log10 (dimensionRegion->SampleAttenuation));
        // The sample's file is named for the file system; the instrument shows the bank's name.
        opcodes["group_label"] = dimensionRegion->pSample->pInfo->Name;
        opcodes["region_label"] = opcodes["group_label"];
        preset.regions.push_back (opcodes);
    }
}

bool GigBankReader::writeSample (const std::string& key, BankSampleFolder& folder, std::string& written, std::string& problem)
{
    const size_t index = (size_t) std::strtoul (key.c_str(), nullptr, 10);
    if (index >= samples.size())
    {
        problem = "has no sample '" + key + "'";
        return false;
    }
    gig::Sample* sample = samples[index];
    return LibgigQuiet::guard (problem, [&]
    {
        const gig::buffer_t data = sample->LoadSampleData();
        const bool ok = folder.writePcm (key, sample->pInfo->Name, static_cast<const uint8_t*> (data.pStart),
                                         (size_t) data.Size, sample->Channels, sample->BitDepth,
                                         sample->SamplesPerSecond, written, problem);
        sample->ReleaseSampleData();
        return ok;
    });
}
