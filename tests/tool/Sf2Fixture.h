#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/**
    A small SoundFont 2 bank written byte by byte (libgig reads SF2 but cannot write it): its
    samples, instruments and presets as plain lists, generators by number.
*/
struct Sf2Fixture
{
    struct Sample
    {
        std::string name;
        std::vector<int32_t> values; // 16-bit values, or 24-bit ones when the bank is wide
        uint32_t rate = 44100;
        uint16_t type = 1; // 1 mono, 2 right, 4 left
        uint16_t link = 0;
    };
    /** Generators (number, amount); the zone's target (instrument or sample) comes last. */
    using Generators = std::vector<std::pair<uint16_t, uint16_t>>;
    struct Zone
    {
        int target = 0; // the instrument of a preset zone, the sample of an instrument zone
        Generators generators;
    };
    struct Instrument
    {
        std::string name;
        std::vector<Zone> zones;
    };
    struct Preset
    {
        std::string name;
        uint16_t program = 0, bank = 0;
        std::vector<Zone> zones;
    };

    std::vector<Sample> samples;
    std::vector<Instrument> instruments;
    std::vector<Preset> presets;
    bool wide = false; // 24 bits: an "sm24" chunk holds each value's low byte

    static constexpr uint16_t kKeyRange = 43, kVelRange = 44, kAttenuation = 48, kReleaseVolEnv = 38, kPan = 17;
    static uint16_t range (int low, int high) { return (uint16_t) (low | (high << 8)); }

    std::vector<uint8_t> bytes() const;

    /** `frames` values of a saw of `step` per point around `offset`. */
    static std::vector<int32_t> ramp (int frames, int32_t step, int32_t offset = 0);
    /** "Marimba" (bank 0, program 12): a preset zone of keys 60-72, velocities 0-100, 3 cB and
        1200 timecents over an instrument of two zones on one mono sample (keys 50-64,
        velocities 20-127, 3 cB, release 0 timecents; keys 80-90); "Pad/Strings" (0, 48): a
        left/right pair on key 60; "Marimba" (1, 12): the same instrument with no preset limits. */
    static Sf2Fixture twoPresets (int frames);

    /** Where the data of the first chunk `id` starts in `file` (its size field is 4 bytes before). */
    static size_t find (const std::vector<uint8_t>& file, const char* id);
    static void put16 (std::vector<uint8_t>& file, size_t at, uint16_t value);
    static void put32 (std::vector<uint8_t>& file, size_t at, uint32_t value);
};
