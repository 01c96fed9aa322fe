/*
 * Builds a SoundFont 2 bank in memory from the fixture's samples, instruments and presets, and
 * patches fields of the built bytes. bytes() first writes the sample points and sample headers.
 * zoneTables then writes the bag and generator tables, and the instrument and preset headers point
 * at each owner's first bag. Everything is nested in RIFF chunks with an INFO list. find locates a
 * chunk's data, and put16 and put32 overwrite little-endian fields in place. twoPresets fills a
 * fixture with three ramp samples, two instruments and three presets.
 */
#include "Sf2Fixture.h"

#include <cstring>

namespace
{
using Bytes = std::vector<uint8_t>;

// Little-endian: 0x1234 is written as 34 12, and only the low 16 bits of v are kept.
void add16 (Bytes& b, uint32_t v)
{
    b.push_back ((uint8_t) v);
    b.push_back ((uint8_t) (v >> 8));
}

void add32 (Bytes& b, uint32_t v)
{
    add16 (b, v & 0xffff);
    add16 (b, v >> 16);
}

// Names take a fixed 20 bytes. Longer names are cut to 20 with no terminating zero, and shorter
// ones are padded with zeros.
void addName (Bytes& b, const std::string& name)
{
    for (size_t i = 0; i < 20; ++i)
        b.push_back (i < name.size() ? (uint8_t) name[i] : 0);
}

// A chunk is its four-character id, its data size in 32 bits, then the data. Odd data gets one
// padding zero that the size does not count.
Bytes chunk (const char* id, const Bytes& data)
{
    Bytes b (id, id + 4);
    add32 (b, (uint32_t) data.size());
    b.insert (b.end(), data.begin(), data.end());
    if (data.size() % 2 != 0)
        b.push_back (0);
    return b;
}

// A list's data starts with a four-character type, followed by the children back to back. kind is
// the chunk id: RIFF for the outer list, LIST for those inside.
Bytes list (const char* kind, const char* type, const std::vector<Bytes>& children)
{
    Bytes data (type, type + 4);
    for (const auto& child : children)
        data.insert (data.end(), child.begin(), child.end());
    Bytes b = chunk (kind, data);
    return b;
}

/** The bag, modulator and generator tables of zones, each zone's target generator last. */
void zoneTables (const std::vector<std::vector<Sf2Fixture::Zone>>& owners, uint16_t targetGenerator, Bytes& bags,
                 Bytes& gens, std::vector<uint16_t>& firstBags)
{
    // bag and gen count the records written so far across all owners. Each bag stores the index of
    // its first generator, and firstBags stores the index of each owner's first bag.
    uint16_t bag = 0, gen = 0;
    for (const auto& zones : owners)
    {
        firstBags.push_back (bag);
        for (const auto& zone : zones)
        {
            add16 (bags, gen);
            // The modulator index is always 0, since no modulators are written besides the
            // terminal record.
            add16 (bags, 0);
            for (const auto& [oper, amount] : zone.generators)
            {
                add16 (gens, oper);
                add16 (gens, amount);
                ++gen;
            }
            // Every zone's generator list ends with targetGenerator carrying zone.target, so even
            // a zone with no generators has one.
            add16 (gens, targetGenerator);
            add16 (gens, (uint16_t) zone.target);
            ++gen;
            ++bag;
        }
    }
    // The extra entry gives firstBags owners.size()+1 values, one past the last owner. The header
    // loops in bytes() read it for their terminal record.
    firstBags.push_back (bag);
    add16 (bags, gen); // the terminal bag
    add16 (bags, 0);
    add32 (gens, 0); // the terminal generator
}
} // namespace

std::vector<uint8_t> Sf2Fixture::bytes() const
{
    // Sample data: each sample followed by 46 zero points, as SF2 asks.
    Bytes smpl, sm24, shdr;
    for (const auto& sample : samples)
    {
        // start counts 16-bit points, so it is the byte size halved.
        const uint32_t start = (uint32_t) smpl.size() / 2;
        for (const int32_t value : sample.values)
        {
            // In wide mode the upper 16 of 24 bits go to smpl and the low byte to sm24: 0x123456
            // gives 0x1234 and 0x56. Otherwise the value itself goes to smpl, and sm24 is built
            // but not written.
            add16 (smpl, (uint32_t) (wide ? value >> 8 : value) & 0xffff);
            sm24.push_back ((uint8_t) (value & 0xff));
        }
        for (int i = 0; i < 46; ++i)
        {
            add16 (smpl, 0);
            sm24.push_back (0);
        }
        // end is the point just after the last value, where the 46 zero points begin.
        const uint32_t end = start + (uint32_t) sample.values.size();
        addName (shdr, sample.name);
        // start and end are repeated as loop start and loop end, followed by the sample rate.
        for (const uint32_t v : { start, end, start, end, sample.rate })
            add32 (shdr, v);
        shdr.push_back (60);
        shdr.push_back (0);
        add16 (shdr, sample.link);
        add16 (shdr, sample.type);
    }
    // Padded here so that the even length is counted in the sm24 chunk's size.
    if (sm24.size() % 2 != 0)
        sm24.push_back (0);
    addName (shdr, "EOS");
    // The terminal record is a 20-byte name plus 26 zero bytes, the 46 bytes each sample header
    // takes (20+5×4+1+1+2+2).
    shdr.resize (shdr.size() + 26, 0);

    std::vector<std::vector<Zone>> instrumentZones, presetZones;
    for (const auto& instrument : instruments)
        instrumentZones.push_back (instrument.zones);
    for (const auto& preset : presets)
        presetZones.push_back (preset.zones);
    Bytes ibag, igen, pbag, pgen, inst, phdr;
    std::vector<uint16_t> instrumentBags, presetBags;
    // Instrument zones close with generator 53 and preset zones with 41, each carrying the zone's
    // target index.
    zoneTables (instrumentZones, 53, ibag, igen, instrumentBags);
    zoneTables (presetZones, 41, pbag, pgen, presetBags);
    // The loop runs one past the last instrument to write the terminal record, whose bag index is
    // the terminal entry zoneTables added.
    for (size_t i = 0; i <= instruments.size(); ++i)
    {
        addName (inst, i < instruments.size() ? instruments[i].name : "EOI");
        add16 (inst, instrumentBags[i]);
    }
    for (size_t i = 0; i <= presets.size(); ++i)
    {
        addName (phdr, i < presets.size() ? presets[i].name : "EOP");
        add16 (phdr, i < presets.size() ? presets[i].program : 0);
        add16 (phdr, i < presets.size() ? presets[i].bank : 0);
        add16 (phdr, presetBags[i]);
        for (int j = 0; j < 3; ++j)
            add32 (phdr, 0);
    }
    // Both modulator chunks hold only a 10-byte zero record.
    const Bytes terminalModulator (10, 0);

    Bytes version;
    add16 (version, 2);
    add16 (version, 1);
    std::vector<Bytes> sampleData { chunk ("smpl", smpl) };
    if (wide)
        sampleData.push_back (chunk ("sm24", sm24));
    const Bytes pdta = list ("LIST", "pdta",
                             { chunk ("phdr", phdr), chunk ("pbag", pbag), chunk ("pmod", terminalModulator),
                               chunk ("pgen", pgen), chunk ("inst", inst), chunk ("ibag", ibag),
                               chunk ("imod", terminalModulator), chunk ("igen", igen), chunk ("shdr", shdr) });
    const Bytes info = list ("LIST", "INFO",
                             { chunk ("ifil", version), chunk ("isng", Bytes { 'E', 'M', 'U', '8', '0', '0', '0', 0 }),
                               chunk ("INAM", Bytes { 'T', 'e', 's', 't', 0, 0 }) });
    // Inside the RIFF the order is INFO, then sdta, then pdta.
    return list ("RIFF", "sfbk", { info, list ("LIST", "sdta", sampleData), pdta });
}

size_t Sf2Fixture::find (const std::vector<uint8_t>& file, const char* id)
{
    // Returns the offset just past the 8-byte header of the first match at any byte offset, which
    // can also be an id inside data or names. A real match is always at least 8, so 0 means not
    // found.
    for (size_t i = 0; i + 8 <= file.size(); ++i)
        if (std::memcmp (file.data() + i, id, 4) == 0)
            return i + 8;
    return 0;
}

void Sf2Fixture::put16 (std::vector<uint8_t>& file, size_t at, uint16_t value)
{
    // at() throws std::out_of_range when a field would run past the end.
    file.at (at) = (uint8_t) value;
    file.at (at + 1) = (uint8_t) (value >> 8);
}

void Sf2Fixture::put32 (std::vector<uint8_t>& file, size_t at, uint32_t value)
{
    put16 (file, at, (uint16_t) value);
    put16 (file, at + 2, (uint16_t) (value >> 16));
}

// A sawtooth that repeats every 200 frames. With offset 0 and step 300 it runs from -30000 up to
// 29700.
std::vector<int32_t> Sf2Fixture::ramp (int frames, int32_t step, int32_t offset)
{
    std::vector<int32_t> values;
    for (int i = 0; i < frames; ++i)
        values.push_back (offset + ((i % 200) - 100) * step);
    return values;
}

Sf2Fixture Sf2Fixture::twoPresets (int frames)
{
    Sf2Fixture bank;
    bank.samples = { { "Marimba C4", ramp (frames, 300), 44100, 1, 0 },
                     { "Pad L", ramp (frames, 200), 44100, 4, 2 },
                     { "Pad R", ramp (frames, -150), 44100, 2, 1 } };
    // Marimba plays sample 0 in two zones. The first has key and velocity ranges, attenuation and
    // release; the second has only the key range 80–90. Pad plays samples 1 and 2, both on key 60
    // only.
    bank.instruments = { { "Marimba", { { 0, { { kKeyRange, range (50, 64) }, { kVelRange, range (20, 127) },
                                                { kAttenuation, 30 }, { kReleaseVolEnv, 0 } } },
                                        { 0, { { kKeyRange, range (80, 90) } } } } },
                         { "Pad", { { 1, { { kKeyRange, range (60, 60) } } }, { 2, { { kKeyRange, range (60, 60) } } } } } };
    // The two presets named Marimba differ only in their third field and their zones, and
    // "Pad/Strings" puts a slash into a name.
    bank.presets = { { "Marimba", 12, 0,
                       { { 0, { { kKeyRange, range (60, 72) }, { kVelRange, range (0, 100) }, { kAttenuation, 30 },
                                { kReleaseVolEnv, 1200 } } } } },
                     { "Pad/Strings", 48, 0, { { 1, {} } } },
                     { "Marimba", 12, 1, { { 0, {} } } } };
    return bank;
}
