#pragma once

// Builders for ".kci" fixtures: files are assembled record by record in the tests, and
// waves adopt streams made here, laid out as the encoder lays them out.

#include "InstrumentData.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace KciTest
{
using Bytes = std::vector<uint8_t>;

inline constexpr char kHeaderText[] = "KORVANE COMPRESSED INSTRUMENT";

/** A compressed stream: `bits` long, stored in floor(bits / 8) + 1 bytes. */
struct Stream
{
    Bytes bytes;
    uint32_t bits = 0;
    uint32_t samples = 0;
};

/**
    A well-formed stream of `samples` values: blocks of 201 values, every block opened by the
    header `width` (1..25) and followed by `width` bits per value, filled with a pattern that
    depends on `seed`. Bits after the end are zero, as the encoder leaves them.
*/
inline Stream makeStream (uint32_t samples, unsigned width, uint32_t seed = 1)
{
    Stream stream;
    stream.samples = samples;
    uint64_t bits = 0;
    for (uint32_t done = 0; done < samples; done += 201)
        bits += 8 + (uint64_t) width * std::min<uint32_t> (201, samples - done);
    stream.bits = (uint32_t) bits;
    stream.bytes.assign (stream.bits / 8 + 1, 0);

    uint64_t position = 0;
    const auto putBits = [&] (uint32_t value, unsigned count) {
        for (unsigned i = count; i-- > 0; ++position)
            if ((value >> i) & 1u)
                stream.bytes[position / 8] |= (uint8_t) (0x80u >> (position % 8));
    };
    uint32_t state = seed * 2654435761u + 1;
    for (uint32_t done = 0; done < samples; done += 201)
    {
        putBits (width, 8);
        for (uint32_t i = 0; i < std::min<uint32_t> (201, samples - done); ++i)
        {
            state = state * 1664525u + 1013904223u;
            putBits (state >> 7, width);
        }
    }
    return stream;
}

/** A wave that adopts a copy of `stream`, as the loader would adopt a record's bytes. */
inline CWaveData* makeWave (const Stream& stream, unsigned char channels, uint32_t rate, const std::string& name)
{
    auto* data = new unsigned char[stream.bytes.size() + CWaveData::kStreamPadding]();
    std::memcpy (data, stream.bytes.data(), stream.bytes.size());
    auto* wave = new CWaveData (data, stream.bits, channels, rate, stream.samples, stream.bytes.size());
    wave->SetDisplayName (name.c_str());
    return wave;
}

/** Little-endian record writer for hand-made files. */
struct Writer
{
    Bytes bytes;

    Writer& u8 (uint8_t value)
    {
        bytes.push_back (value);
        return *this;
    }
    Writer& u32 (uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back ((uint8_t) (value >> (8 * i)));
        return *this;
    }
    Writer& f32 (float value)
    {
        uint32_t bits;
        std::memcpy (&bits, &value, 4);
        return u32 (bits);
    }
    Writer& raw (const Bytes& more)
    {
        bytes.insert (bytes.end(), more.begin(), more.end());
        return *this;
    }
    Writer& text (const std::string& value)
    {
        bytes.insert (bytes.end(), value.begin(), value.end());
        return *this;
    }
    Writer& header (const std::string& value = kHeaderText)
    {
        Bytes block (64, 0);
        std::memcpy (block.data(), value.data(), std::min<size_t> (64, value.size()));
        return raw (block);
    }
    Writer& marker (uint32_t tag) { return u32 (tag).u32 (0); }
    Writer& longRecord (uint32_t tag, uint32_t value) { return u32 (tag).u32 (4).u32 (value); }
    Writer& floatRecord (uint32_t tag, float value) { return u32 (tag).u32 (4).f32 (value); }
    Writer& stringRecord (uint32_t tag, const std::string& value)
    {
        return u32 (tag).u32 ((uint32_t) value.size()).text (value);
    }
    /** A wave record as the writer lays it out: L = floor(B / 8) + n + 10. */
    Writer& waveRecord (uint8_t channels, const Stream& stream, const std::string& name)
    {
        u32 (eTagCompressedWave).u32 (stream.bits / 8 + (uint32_t) name.size() + 10);
        return u8 (channels).u32 (stream.bits).u32 (stream.samples).raw (stream.bytes).text (name);
    }
    /** Header, version 4, vendor 0, tag 2: the 96 bytes before the first body record. */
    Writer& start() { return header().longRecord (eTagVersion, 4).longRecord (eTagVendor, 0).marker (eTagInstrumentStart); }
};

inline Bytes readFile (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    auto* data = static_cast<const uint8_t*> (block.getData());
    return Bytes (data, data + block.getSize());
}

inline bool writeFile (const juce::File& file, const Bytes& bytes)
{
    return file.replaceWithData (bytes.data(), bytes.size());
}

inline std::string pathOf (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

/** True when the instrument holds nothing: no articulations, no samples, not loaded. */
inline bool isEmpty (const CInstrument& instrument)
{
    return instrument.articulations.empty() && instrument.wavePool.wavesCount == 0
           && instrument.wavePool.items.empty() && ! instrument.isLoaded;
}
} // namespace KciTest
