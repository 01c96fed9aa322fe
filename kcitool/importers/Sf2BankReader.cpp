#include "Sf2BankReader.h"

#include "BankReleaseTime.h"
#include "BankSampleFolder.h"
#include "LibgigQuiet.h"
#include "RiffTree.h"
#include "Sf2ZoneValues.h"

#include <SF.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

namespace
{
constexpr int kMonoSample = 1, kRightSample = 2, kLeftSample = 4;
constexpr int kMaxAttenuation = 1440;

/** A zone's range, the whole of 0..127 when the zone does not limit it. */
std::pair<int, int> range (int low, int high)
{
    if (low == (int) sf2::NONE || high == (int) sf2::NONE)
        return { 0, 127 };
    return { std::clamp (low, 0, 127), std::clamp (high, 0, 127) };
}

std::string trimmed (std::string name)
{
    while (! name.empty() && (name.back() == ' ' || name.back() == 0))
        name.pop_back();
    return name;
}
} // namespace

Sf2BankReader::Sf2BankReader (const std::string& file, const RiffTree& checked) : path (file), tree (checked) {}

// Out of line, where libgig's types are complete.
Sf2BankReader::~Sf2BankReader() = default;

bool Sf2BankReader::readPresets (std::vector<BankPreset>& presets, std::string& problem)
{
    return LibgigQuiet::guard (problem, [&]
    {
        riff = std::make_unique<RIFF::File> (path);
        bank = std::make_unique<sf2::File> (riff.get());
        attenuations = std::make_unique<Sf2ZoneValues> (tree, Sf2ZoneValues::kAttenuation);
        pans = std::make_unique<Sf2ZoneValues> (tree, Sf2ZoneValues::kPan);
        for (int i = 0; i < bank->GetInstrumentCount(); ++i)
            instrumentIndex[bank->GetInstrument (i)] = i;
        for (int i = 0; i < bank->GetSampleCount(); ++i)
            sampleIndex[bank->GetSample (i)] = i;
        for (int i = 0; i < bank->GetPresetCount(); ++i)
        {
            sf2::Preset* source = bank->GetPreset (i);
            BankPreset preset;
            preset.bank = source->Bank;
            preset.program = source->PresetNum;
            preset.name = trimmed (source->Name);
            addRegions (i, preset);
            preset.dropped = dropped.take();
            presets.push_back (std::move (preset));
        }
        return true;
    });
}

void Sf2BankReader::addRegions (int presetIndex, BankPreset& preset)
{
    // A linked left/right pair is one region however many of its sides the instrument maps.
    std::set<std::tuple<std::string, int, int, int, int>> made;
    sf2::Preset* source = bank->GetPreset (presetIndex);
    for (int p = 0; p < source->GetRegionCount(); ++p)
    {
        sf2::Region* presetZone = source->GetRegion (p);
        sf2::Instrument* instrument = presetZone->pInstrument;
        if (instrument == nullptr)
            continue;
        const auto presetKeys = range (presetZone->loKey, presetZone->hiKey);
        const auto presetVelocities = range (presetZone->minVel, presetZone->maxVel);
        for (int z = 0; z < instrument->GetRegionCount(); ++z)
        {
            sf2::Region* zone = instrument->GetRegion (z);
            if (zone == nullptr || zone->pSample == nullptr || sampleIndex.count (zone->pSample) == 0)
                continue;
            const auto keys = range (zone->loKey, zone->hiKey);
            const auto velocities = range (zone->minVel, zone->maxVel);
            const int lokey = std::max (keys.first, presetKeys.first), hikey = std::min (keys.second, presetKeys.second);
            const int lovel = std::max (velocities.first, presetVelocities.first);
            const int hivel = std::min (velocities.second, presetVelocities.second);
            if (lokey > hikey || lovel > hivel)
                continue;

            const int index = sampleIndex[zone->pSample];
            const int type = zone->pSample->SampleType & 0x7fff;
            const bool rom = (zone->pSample->SampleType & 0x8000) != 0;
            if (rom || (type != kMonoSample && type != kLeftSample && type != kRightSample))
            {
                dropped.add ("samples held outside the bank", trimmed (zone->pSample->Name));
                continue;
            }
            const int link = zone->pSample->SampleLink;
            const bool stereo = type != kMonoSample && linked (index);
            std::string key = "m" + std::to_string (index);
            if (stereo && type == kLeftSample)
                key = "s" + std::to_string (index) + "-" + std::to_string (link);
            else if (stereo)
                key = "s" + std::to_string (link) + "-" + std::to_string (index);
            // Zones of one mono sample go on to the mapping, which joins them when they are
            // panned apart, as in the middle.
            if (stereo && ! made.insert ({ key, lokey, hikey, lovel, hivel }).second)
                continue;

            const int zoneIndex = instrumentIndex[instrument];
            // initialAttenuation runs from 0 to 1440 centibels: the sum is kept there, as players keep it.
            const int centibels = std::clamp (attenuations->preset (presetIndex, p) + attenuations->instrument (zoneIndex, z),
                                              0, kMaxAttenuation);
            SfzReader::Opcodes region;
            // SF2 pans in tenths of a percent (-500 hard left), a preset's added to its instrument's;
            // a linked pair's pans are its stereo image, not a pan of the sample.
            const int pan = std::clamp (pans->preset (presetIndex, p) + pans->instrument (zoneIndex, z), -500, 500);
            if (! stereo && pan != 0)
                region["pan"] = std::to_string (pan / 5.0);
            region["sample"] = key;
            region["lokey"] = std::to_string (lokey);
            region["hikey"] = std::to_string (hikey);
            region["lovel"] = std::to_string (lovel);
            region["hivel"] = std::to_string (hivel);
            region["volume"] = std::to_string (-centibels / 10.0);
            region["ampeg_release"] = BankReleaseTime::opcode (zone->GetEG1Release (presetZone), dropped, preset.name);
            // The sample's file is named for the file system; the instrument shows its own name.
            region["group_label"] = trimmed (zone->pSample->Name);
            region["region_label"] = region["group_label"];
            if (zone->HasLoop)
                dropped.add ("loops");
            // An articulation plays its sample as recorded; a zone may play it at another pitch.
            if (! zone->pSample->IsUnpitched() && zone->GetUnityNote() != lokey)
                dropped.add ("pitch", "root keys");
            if (zone->GetCoarseTune (presetZone) != 0 || zone->GetFineTune (presetZone) != 0
                || zone->pSample->PitchCorrection != 0)
                dropped.add ("pitch", "tuning");
            preset.regions.push_back (region);
        }
    }
}

bool Sf2BankReader::linked (int index) const
{
    const sf2::Sample* sample = bank->GetSample (index);
    const int link = sample->SampleLink;
    if (link < 0 || link >= bank->GetSampleCount() || link == index)
        return false;
    const sf2::Sample* other = bank->GetSample (link);
    const int type = sample->SampleType & 0x7fff, otherType = other->SampleType & 0x7fff;
    const bool sides = (type == kLeftSample && otherType == kRightSample) || (type == kRightSample && otherType == kLeftSample);
    return sides && other->SampleLink == index;
}

std::vector<int32_t> Sf2BankReader::frames (int sample, bool& wide) const
{
    const int sdta = tree.find (0, "LIST", "sdta");
    const int smpl = tree.find (sdta, "smpl");
    const int sm24 = tree.find (sdta, "sm24");
    const size_t points = tree.chunks[(size_t) smpl].size / 2;
    // An sm24 chunk of any other size is ignored, as libgig and players ignore it.
    wide = sm24 >= 0 && tree.chunks[(size_t) sm24].size == points + (points & 1);

    const sf2::Sample* header = bank->GetSample (sample);
    const size_t start = std::min<size_t> (header->Start, points), end = std::min<size_t> (header->End, points);
    std::vector<int32_t> values;
    values.reserve (end > start ? end - start : 0);
    const uint8_t* low = wide ? tree.data (sm24) : nullptr;
    const uint8_t* data = tree.data (smpl);
    for (size_t i = start; i < end; ++i)
    {
        const int32_t word = (int16_t) RiffTree::u16 (data + i * 2);
        values.push_back (wide ? (int32_t) ((uint32_t) word << 8) | low[i] : word);
    }
    return values;
}

bool Sf2BankReader::writeSample (const std::string& key, BankSampleFolder& folder, std::string& written, std::string& problem)
{
    int left = -1, right = -1;
    if (key.size() < 2 || std::sscanf (key.c_str() + 1, key[0] == 's' ? "%d-%d" : "%d", &left, &right) < 1 || left < 0
        || left >= bank->GetSampleCount() || (key[0] == 's' && (right < 0 || right >= bank->GetSampleCount())))
    {
        problem = "has no sample '" + key + "'";
        return false;
    }
    bool wide = false;
    const sf2::Sample* header = bank->GetSample (left);
    std::vector<int32_t> values = frames (left, wide);
    int channels = 1;
    if (key[0] == 's')
    {
        // The two sides may differ in length; the pair plays as long as the shorter.
        const std::vector<int32_t> other = frames (right, wide);
        const size_t count = std::min (values.size(), other.size());
        std::vector<int32_t> both (count * 2);
        for (size_t i = 0; i < count; ++i)
        {
            both[i * 2] = values[i];
            both[i * 2 + 1] = other[i];
        }
        values = std::move (both);
        channels = 2;
    }
    return folder.write (key, trimmed (header->Name), values, channels, wide ? 24 : 16, header->SampleRate, written, problem);
}
