#include "LibgigBanks.h"

#include <gig.h>

#include <cmath>

namespace
{
/** A chunk or list id as libgig compares it (the four bytes read little-endian). */
uint32_t fourcc (const char* id)
{
    return (uint32_t) (uint8_t) id[0] | (uint32_t) (uint8_t) id[1] << 8 | (uint32_t) (uint8_t) id[2] << 16
           | (uint32_t) (uint8_t) id[3] << 24;
}

/** The `n`th list of `type` directly in `parent`, or null. */
RIFF::List* nthList (RIFF::List* parent, const char* type, int n)
{
    for (RIFF::List* list = parent != nullptr ? parent->GetFirstSubList() : nullptr; list != nullptr;
         list = parent->GetNextSubList())
        if (list->GetListType() == fourcc (type) && n-- == 0)
            return list;
    return nullptr;
}

void put (uint8_t* at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = (uint8_t) (value >> (8 * i));
}

template <typename SampleType>
void describe (SampleType* sample, const char* name, int channels, int frames)
{
    sample->pInfo->Name = name;
    sample->Channels = (uint16_t) channels;
    sample->BitDepth = 16;
    sample->FrameSize = (uint) (2 * channels);
    sample->SamplesPerSecond = 44100;
    sample->AverageBytesPerSecond = 44100 * sample->FrameSize;
    sample->BlockAlign = (uint16_t) sample->FrameSize;
    sample->Resize (frames);
}

std::vector<int16_t> interleaved (int first, int channels, int frames)
{
    std::vector<int16_t> data;
    for (int c = 0; c < channels; ++c)
    {
        const auto v = LibgigBanks::values (first + c, frames);
        data.resize (v.size() * (size_t) channels);
        for (size_t i = 0; i < v.size(); ++i)
            data[i * (size_t) channels + (size_t) c] = v[i];
    }
    return data;
}
} // namespace

std::vector<int16_t> LibgigBanks::values (int n, int frames)
{
    std::vector<int16_t> v;
    for (int i = 0; i < frames; ++i)
        v.push_back ((int16_t) (((i % 100) - 50) * (50 + 40 * n)));
    return v;
}

bool LibgigBanks::writeGig (const std::string& path, int frames, double bellRelease)
{
    try
    {
        gig::File file;
        std::vector<gig::Sample*> samples;
        const char* names[] = { "Soft 1", "Soft 2", "Hard F#1", "Hard F#2", "Bell" };
        for (int n = 0; n < 5; ++n)
        {
            samples.push_back (file.AddSample());
            describe (samples.back(), names[n], 1, frames);
        }
        gig::Instrument* kit = file.AddInstrument();
        kit->pInfo->Name = "Kit";
        kit->MIDIProgram = 5;
        gig::Region* region = kit->AddRegion();
        region->SetKeyRange (36, 36);
        gig::dimension_def_t velocity { gig::dimension_velocity, 1, 2, gig::split_type_normal, 64.0f };
        gig::dimension_def_t roundRobin { gig::dimension_roundrobin, 1, 2, gig::split_type_normal, 64.0f };
        region->AddDimension (&roundRobin);
        region->AddDimension (&velocity);
        // Round robin is the lower bit, velocity the higher.
        for (uint32_t i = 0; i < region->DimensionRegions; ++i)
        {
            region->pDimensionRegions[i]->pSample = samples[i];
            region->pDimensionRegions[i]->EG1Release = i < 2 ? 1.5 : 0.25;
        }

        gig::Instrument* bell = file.AddInstrument();
        bell->pInfo->Name = "Bell";
        bell->MIDIProgram = 9;
        gig::Region* bellRegion = bell->AddRegion();
        bellRegion->SetKeyRange (60, 72);
        bellRegion->pDimensionRegions[0]->pSample = samples[4];
        bellRegion->pDimensionRegions[0]->EG1Release = bellRelease;

        file.Save (path);
        for (int n = 0; n < 5; ++n)
        {
            auto data = values (n, frames);
            samples[(size_t) n]->Write (data.data(), (RIFF::file_offset_t) frames);
        }
    }
    catch (const RIFF::Exception&)
    {
        return false;
    }
    return true;
}

bool LibgigBanks::writeDls (const std::string& path, int frames, int bassChannels)
{
    try
    {
        DLS::File file;
        DLS::Sample* soft = file.AddSample();
        describe (soft, "Organ soft", 1, frames);
        DLS::Sample* loud = file.AddSample();
        describe (loud, "Organ loud #2", 1, frames);
        DLS::Sample* bass = file.AddSample();
        describe (bass, "Bass", bassChannels, frames);

        DLS::Instrument* organ = file.AddInstrument();
        organ->pInfo->Name = "Organ";
        organ->MIDIProgram = 3;
        DLS::Region* low = organ->AddRegion();
        low->SetKeyRange (48, 59);
        low->VelocityRange = { 0, 63 };
        low->SetSample (soft);
        DLS::Region* high = organ->AddRegion();
        high->SetKeyRange (48, 59);
        high->VelocityRange = { 64, 127 };
        high->SetSample (loud);
        high->SetGain (-6 * 655360);

        DLS::Instrument* bassInstrument = file.AddInstrument();
        bassInstrument->pInfo->Name = "Bass";
        bassInstrument->MIDIProgram = 33;
        bassInstrument->MIDIBankCoarse = 1;
        DLS::Region* bassRegion = bassInstrument->AddRegion();
        bassRegion->SetKeyRange (40, 40);
        bassRegion->SetSample (bass);

        file.Save (path);
        auto a = values (0, frames), b = values (1, frames);
        soft->Write (a.data(), (RIFF::file_offset_t) frames);
        loud->Write (b.data(), (RIFF::file_offset_t) frames);
        auto both = interleaved (2, bassChannels, frames);
        bass->Write (both.data(), (RIFF::file_offset_t) frames);
    }
    catch (const RIFF::Exception&)
    {
        return false;
    }
    return true;
}

LibgigBanks::Connection LibgigBanks::release (double seconds)
{
    // Absolute time cents, 1200 a doubling, in 1/65536 steps.
    return { 0, 0, 0x0209, 0, (int32_t) std::lround (1200.0 * std::log2 (seconds) * 65536.0) };
}

bool LibgigBanks::addArticulation (const std::string& path, int instrument, int region,
                                   const std::vector<Connection>& connections, bool level2)
{
    try
    {
        RIFF::File riff (path);
        RIFF::List* owner = nthList (riff.GetSubList (fourcc ("lins")), "ins ", instrument);
        if (owner != nullptr && region >= 0)
            owner = nthList (owner->GetSubList (fourcc ("lrgn")), "rgn ", region);
        if (owner == nullptr)
            return false;
        RIFF::List* list = owner->AddSubList (fourcc (level2 ? "lar2" : "lart"));
        RIFF::Chunk* chunk = list->AddSubChunk (fourcc (level2 ? "art2" : "art1"), 8 + 12 * connections.size());
        auto* data = static_cast<uint8_t*> (chunk->LoadChunkData());
        put (data, 8, 4);
        put (data + 4, (uint32_t) connections.size(), 4);
        for (size_t i = 0; i < connections.size(); ++i)
        {
            uint8_t* block = data + 8 + 12 * i;
            put (block, connections[i].source, 2);
            put (block + 2, connections[i].control, 2);
            put (block + 4, connections[i].destination, 2);
            put (block + 6, connections[i].transform, 2);
            put (block + 8, (uint32_t) connections[i].scale, 4);
        }
        riff.Save();
    }
    catch (const RIFF::Exception&)
    {
        return false;
    }
    return true;
}
