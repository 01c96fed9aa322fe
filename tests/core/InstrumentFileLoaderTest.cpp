/*
 * Tests the compressed instrument loader: each test writes a file byte by byte with Writer helpers
 * or through ConvertInstrument, loads it with LoadCompressedInstrument or its in-memory form, and
 * checks the CInstrument model that results. Base is a small valid file that cases break in one
 * place; headerAndStructureCases and hostileCases return FileCase tables that tests run in a loop,
 * each load on an instrument made at 44100. Every rejected file must leave the model empty with
 * both rates back at 44100. Later tests cover sample-rate conversion and loadWaveToPool, which
 * reads audio files written by TestAudioFiles.
 */
#include "InstrumentFileTestRecords.h"
#include "TestAudioFiles.h"

#include <gtest/gtest.h>

using namespace KciTest;

namespace
{
// E is the wave number that marks an empty slot; a case below names it 4294967295 and expects a
// slot holding it to load.
constexpr uint32_t E = kEmptyWaveIdx;

/** A small valid file: one mono wave of 33 values at 24 bits (B = 800) named "ab", one
    articulation with one layer of one slot. Tests break it in one place at a time. */
struct Base
{
    // Every case built from Base reuses this stream, so its bit count stays 8 + 33 x 24 = 800: one
    // 8-bit block header, then 33 values of 24 bits.
    Stream stream = makeStream (33, 24);

    // Writes start(), a rate record, a waves count of 1, one mono wave named "ab" and the waves
    // end marker. The Writer is returned by value, so each caller extends its own bytes; rate lets
    // a test store another rate.
    Writer upToWaves (uint32_t rate = 44100) const
    {
        return Writer().start().longRecord (eTagSampleRate, rate).longRecord (eTagWavesCount, 1)
            .waveRecord (1, stream, "ab").marker (eTagWavesEnd);
    }
    // Appends to w in place and returns it so calls chain: one articulation "A" with both release
    // times and one layer of velocity 5 holding a single slot record. The wave number cases are
    // made by passing a slot other than 0.
    Writer& articulation (Writer& w, uint32_t slot = 0) const
    {
        return w.marker (eTagArticulationStart).stringRecord (eTagArticulationName, "A")
            .floatRecord (eTagArticulationMinReleaseTime, 0.3f).floatRecord (eTagArticulationMaxReleaseTime, 0.6f)
            .marker (eTagLayerStart).longRecord (eTagLayerVelocity, 5)
            .floatRecord (eTagLayerMinVolume, 0.1f).floatRecord (eTagLayerMaxVolume, 0.2f)
            .floatRecord (eTagLayerMinReleaseTime, 0.4f).floatRecord (eTagLayerMaxReleaseTime, 0.5f)
            .longRecord (eTagLayerWaveIdx, slot).marker (eTagLayerEnd).marker (eTagArticulationEnd);
    }
    // Builds fresh bytes on each call, so a case may edit its copy freely.
    Bytes file() const
    {
        auto w = upToWaves();
        return articulation (w).marker (eTagInstrumentEnd).bytes;
    }
};

// Loads from memory, the path most cases use, and returns the loader's flag unchanged.
bool load (CInstrument& instrument, const Bytes& bytes)
{
    return instrument.LoadCompressedInstrumentFromMemory (bytes.data(), bytes.size());
}

// Goes articulation, then layer, then slot, and returns the slot's first wave data index, which is
// the wave number the file gave. All three indices must exist, since the pointers are followed
// directly.
uint32_t slotOf (CInstrument& instrument, unsigned long articulation, unsigned long layer, unsigned long slot)
{
    return (uint32_t) instrument.articulations[articulation].ReplyLayer (layer)->ReplyMultyWaveByNumber (slot)
        ->ReplyWaveDataIdxByNumber (0);
}

Bytes streamOf (const CWaveData& wave)
{
    // The whole stream, also of a sample whose rest is still in its file.
    std::vector<unsigned char> whole;
    EXPECT_TRUE (wave.ReadWholeStream (whole));
    // Keeps the first B / 8 + 1 bytes: 101 for B = 800 and 1 for B = 0. The same 101 is the
    // stream's share of a wave record's length in the cases below.
    return Bytes (whole.begin(), whole.begin() + (std::ptrdiff_t) (wave.ReplyCompressedDataSizeInBits() / 8 + 1));
}
} // namespace

//==============================================================================
TEST (InstrumentFileLoader, RoundTripKeepsEveryValue)
{
    // The pool: four samples, of which sample 2 is used by no slot and is left out of the file.
    const Stream streams[] = { makeStream (500, 12, 1), makeStream (1000, 24, 2), makeStream (7, 5, 3),
                               makeStream (201, 1, 4) };
    // Channels and display name for each sample. The empty name and the name with brackets and a
    // slash check that names come back byte for byte.
    const struct
    {
        unsigned char channels;
        const char* name;
    } waves[] = { { 1, "kick A" }, { 2, "snare (L/R)" }, { 1, "unused" }, { 1, "" } };

    // The model is built through its own setters and written with ConvertInstrument, so writer and
    // loader are tested together.
    CInstrument original (44100);
    for (int i = 0; i < 4; ++i)
        original.wavePool.AddWaveData (makeWave (streams[i], waves[i].channels, 44100, waves[i].name));
    original.articulations.resize (2);
    auto& sustain = original.articulations[0];
    sustain.name = "Sustain";
    sustain.SetMinReleaseTime (0.05f);
    sustain.SetMaxReleaseTime (1.5f);
    // The values include a negative minimum volume, a tiny maximum, a maximum release below the
    // minimum and a layer with no slots. Any clamping, reordering or dropping on either side would
    // show up as a mismatch.
    const struct
    {
        int velocity;
        float minVolume, maxVolume, minRelease, maxRelease;
        std::vector<uint32_t> slots;
    } layers[] = { { 0, 0.1f, 0.9f, 0.2f, 0.4f, { 0, E, 1 } },
                   { 64, -0.5f, 1e-7f, 3.0f, 0.0f, { 3 } },
                   { 127, 0.0f, 0.0f, 0.0f, 0.0f, {} } };
    // Each layer gets its five values through setters. Its slots are then written straight into
    // multyWaves, with E as an empty slot in the middle of layer 0.
    for (unsigned long l = 0; l < 3; ++l)
    {
        sustain.SetLayerVelocity (l, layers[l].velocity);
        sustain.SetLayerMinVolume (l, layers[l].minVolume);
        sustain.SetLayerMaxVolume (l, layers[l].maxVolume);
        sustain.SetMinReleaseTimeForLayer (l, layers[l].minRelease);
        sustain.SetMaxReleaseTimeForLayer (l, layers[l].maxRelease);
        sustain.layers[l].multyWaves.resize (layers[l].slots.size());
        for (unsigned long s = 0; s < layers[l].slots.size(); ++s)
            sustain.layers[l].multyWaves[s].waveIdx = layers[l].slots[s];
    }
    auto& second = original.articulations[1]; // no name, default release times
    second.layers.resize (2);
    second.layers[0].multyWaves.resize (2);   // two empty slots
    second.AddWaveIdx (1, 1, 0, 0);
    second.AddWaveIdx (0, 1, 1, 0);

    TestAudioFiles::TempFolder folder;
    // The file name holds a space, so a path with a space is written and read as well.
    const auto path = pathOf (folder.file ("round trip.kci"));
    ASSERT_TRUE (original.ConvertInstrument (path.c_str()));

    CInstrument loaded (44100);
    // Loading twice proves that a load replaces the model instead of merging into it.
    ASSERT_TRUE (loaded.LoadCompressedInstrument (path.c_str()));
    ASSERT_TRUE (loaded.LoadCompressedInstrument (path.c_str()));
    // A successful load marks the model loaded and leaves both rates at 44100, the rate the file
    // was written at.
    EXPECT_TRUE (loaded.isLoaded);
    EXPECT_EQ (loaded.sampleRate, 44100u);
    EXPECT_EQ (loaded.wavePool.sampleRate, 44100u);

    // Samples 0, 1 and 3 are stored as waves 0, 1 and 2.
    const int storedFrom[] = { 0, 1, 3 };
    // Maps an original sample index to its stored wave number: 0 to 0, 1 to 1 and 3 to 2. Entry 2
    // is never read, because no slot holds sample 2.
    const uint32_t renumbered[] = { 0, 1, E, 2 };
    ASSERT_EQ (loaded.wavePool.wavesCount, 3u);
    for (uint32_t k = 0; k < 3; ++k)
    {
        SCOPED_TRACE (k);
        // Each stored wave is compared with the sample it came from, not with the sample at the
        // same index.
        const auto& from = *original.wavePool.ReplyWaveData ((unsigned long) storedFrom[k]);
        const auto& wave = *loaded.wavePool.ReplyWaveData (k);
        EXPECT_EQ (wave.ReplyCompressedDataSizeInBits(), from.ReplyCompressedDataSizeInBits());
        EXPECT_EQ (wave.ReplySamplesCount(), from.ReplySamplesCount());
        EXPECT_EQ (wave.IsStereo(), from.IsStereo());
        EXPECT_EQ (wave.channelsCount, from.channelsCount);
        EXPECT_EQ (wave.displayName, from.displayName);
        EXPECT_EQ (wave.sampleRate, 44100u);
        EXPECT_EQ (streamOf (wave), streamOf (from));
        // A sample read from an instrument file has no path and a frame count of 0.
        EXPECT_TRUE (wave.path.empty());
        EXPECT_EQ (wave.ReplyFramesCount(), 0u);
    }

    ASSERT_EQ (loaded.articulations.size(), 2u);
    for (size_t a = 0; a < 2; ++a)
    {
        SCOPED_TRACE (a);
        auto& want = original.articulations[a];
        auto& got = loaded.articulations[a];
        EXPECT_EQ (got.name, want.name);
        // The second articulation's release times were never set, so this also checks that default
        // values come back unchanged.
        EXPECT_EQ (got.ReplyMinReleaseTime(), want.ReplyMinReleaseTime());
        EXPECT_EQ (got.ReplyMaxReleaseTime(), want.ReplyMaxReleaseTime());
        ASSERT_EQ (got.layers.size(), want.layers.size());
        for (size_t l = 0; l < got.layers.size(); ++l)
        {
            SCOPED_TRACE (l);
            // The velocity given through SetLayerVelocity comes back in minVelocity.
            EXPECT_EQ (got.layers[l].minVelocity, want.layers[l].minVelocity);
            EXPECT_EQ (got.layers[l].minVolume, want.layers[l].minVolume);
            EXPECT_EQ (got.layers[l].maxVolume, want.layers[l].maxVolume);
            EXPECT_EQ (got.layers[l].minReleaseTime, want.layers[l].minReleaseTime);
            EXPECT_EQ (got.layers[l].maxReleaseTime, want.layers[l].maxReleaseTime);
            ASSERT_EQ (got.layers[l].ReplyMultyWavesCount(), want.layers[l].ReplyMultyWavesCount());
            for (unsigned long s = 0; s < got.layers[l].ReplyMultyWavesCount(); ++s)
            {
                const auto index = want.layers[l].multyWaves[s].waveIdx;
                // Empty slots stay E and every other slot goes through renumbered; layer 1's slot
                // 3 must read back as 2.
                EXPECT_EQ (got.layers[l].multyWaves[s].waveIdx, index == E ? E : renumbered[index]);
            }
        }
    }
}

//==============================================================================
namespace
{
// One file and whether the loader must accept it; what names the case in SCOPED_TRACE output.
struct FileCase
{
    std::string what;
    Bytes bytes;
    bool loads;
};

// Files that vary the header text, version, vendor and outer framing, with the rest kept as in
// Base.
std::vector<FileCase> headerAndStructureCases()
{
    const Base base;
    // body finishes any Writer with Base's articulation and the end marker. afterStart adds the
    // rate, count, wave and waves end that follow the start, so a case can write its own opening
    // and reuse the rest.
    auto body = [&] (Writer w) {
        base.articulation (w);
        return w.marker (eTagInstrumentEnd).bytes;
    };
    auto afterStart = [&] (Writer w) {
        return w.longRecord (eTagSampleRate, 44100).longRecord (eTagWavesCount, 1).waveRecord (1, base.stream, "ab")
            .marker (eTagWavesEnd);
    };
    std::vector<FileCase> cases;
    cases.push_back ({ "the base file", base.file(), true });

    // The first 64 bytes are a header text read up to its first zero byte. In the base file that
    // zero is byte 29, so bytes 30 to 63 may hold anything.
    Bytes junkAfterZero = base.file();
    for (size_t i = 30; i < 64; ++i)
        junkAfterZero[i] = 'x';
    cases.push_back ({ "bytes after the header's first zero byte", junkAfterZero, true });
    // Overwriting from byte 29 removes the zero, so the text runs on to byte 63, which ends it.
    // The longer text is refused.
    Bytes noZeroAtAll = base.file();
    for (size_t i = 29; i < 64; ++i)
        noZeroAtAll[i] = ' ';
    cases.push_back ({ "header text without a zero byte (byte 63 ends it)", noZeroAtAll, false });

    // These differ from the expected text by one extra letter, a missing letter, letter case, or
    // by being empty. All must fail, so the match is exact.
    const std::string badHeaders[] = { "KORVANE COMPRESSED INSTRUMENTS", "KORVANE COMPRESSED INSTRUMEN",
                                       "korvane compressed instrument", "" };
    for (const auto& header : badHeaders)
        cases.push_back ({ "header \"" + header + "\"",
                           body (afterStart (Writer().header (header).longRecord (eTagVersion, 4)
                                                 .longRecord (eTagVendor, 0).marker (eTagInstrumentStart))),
                           false });

    // Good files carry version 4, and 0, 3 and 5 on either side of it must fail.
    for (uint32_t version : { 0u, 3u, 5u })
        cases.push_back ({ "version " + std::to_string (version),
                           body (afterStart (Writer().header().longRecord (eTagVersion, version)
                                                 .longRecord (eTagVendor, 0).marker (eTagInstrumentStart))),
                           false });
    // Value 4 in a record of another tag fails, so the version must come in its own record.
    cases.push_back ({ "version record with another tag",
                       body (afterStart (Writer().header().longRecord (eTagSampleRate, 4).longRecord (eTagVendor, 0)
                                             .marker (eTagInstrumentStart))),
                       false });
    cases.push_back ({ "vendor record missing",
                       body (afterStart (Writer().header().longRecord (eTagVersion, 4).marker (eTagInstrumentStart))),
                       false });
    // The vendor record must be present, as the case above shows, but its value is not checked.
    cases.push_back ({ "vendor 7 is read and not used",
                       body (afterStart (Writer().header().longRecord (eTagVersion, 4).longRecord (eTagVendor, 7)
                                             .marker (eTagInstrumentStart))),
                       true });
    // The body must open with the instrument start marker; an articulation start in its place
    // fails.
    cases.push_back ({ "first body record not tag 2",
                       body (afterStart (Writer().header().longRecord (eTagVersion, 4).longRecord (eTagVendor, 0)
                                             .marker (eTagArticulationStart))),
                       false });

    // The file ends right after a complete articulation, without the end marker that the case
    // names tag 3.
    auto complete = base.upToWaves();
    base.articulation (complete);
    cases.push_back ({ "last articulation complete, tag 3 missing", complete.bytes, false });
    const auto full = base.file();
    // Dropping the last two bytes cuts the end record inside its length field.
    cases.push_back ({ "tag-3 record cut in its length", Bytes (full.begin(), full.end() - 2), false });
    // Trailing bytes after the end record are ignored, so reading stops at that record.
    cases.push_back ({ "bytes after tag 3 are not read", Writer().raw (base.file()).u32 (0xDEADBEEF).bytes, true });
    cases.push_back ({ "empty file", {}, false });
    cases.push_back ({ "header only", Writer().header().bytes, false });
    // The smallest body accepted: a waves count of 0 and the end marker, with no rate record, no
    // waves end and no articulation.
    cases.push_back ({ "tag 3 right after the waves count", Writer().start().longRecord (eTagWavesCount, 0)
                                                                .marker (eTagInstrumentEnd).bytes,
                       true });
    // A marker with the unknown tag 99, and a vendor marker inside the body, are passed over
    // instead of rejected.
    cases.push_back ({ "unknown marker in the body is passed over",
                       Writer().start().marker (99).marker (eTagVendor).marker (eTagInstrumentEnd).bytes, true });
    return cases;
}

// Files whose records are out of place, or whose counts, lengths and streams disagree with the
// bytes that hold them. The few that must load sit just inside each limit.
std::vector<FileCase> hostileCases()
{
    const Base base;
    std::vector<FileCase> cases;
    auto end = [] (Writer w) { return w.marker (eTagInstrumentEnd).bytes; };

    // Records that belong to an articulation, before any tag 7 and after the last tag 19.
    for (uint32_t tag : { 8u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u, 19u })
    {
        // Tags 11, 18 and 19 are written as bare markers, tag 8 as a string record and the rest as
        // long records with value 0.
        const bool marker = tag == 11 || tag == 18 || tag == 19;
        auto record = [&] (Writer w) {
            if (marker)
                return w.marker (tag);
            if (tag == 8)
                return w.stringRecord (tag, "x");
            return w.longRecord (tag, 0);
        };
        // The record comes either straight after the waves or after Base's closed articulation.
        // Both must fail, so these records are accepted only inside an open articulation.
        cases.push_back ({ "tag " + std::to_string (tag) + " before any tag 7", end (record (base.upToWaves())), false });
        auto closed = base.upToWaves();
        base.articulation (closed);
        cases.push_back ({ "tag " + std::to_string (tag) + " after tag 19", end (record (closed)), false });
    }

    // Layer release times need a layer that an earlier record created.
    auto opened = [&] { return base.upToWaves().marker (eTagArticulationStart).marker (eTagLayerStart); };
    // opened() writes the waves, an articulation start and a layer start, and nothing else.
    for (uint32_t tag : { 16u, 17u })
    {
        const auto t = std::to_string (tag);
        // With only the layer start written, no layer exists yet and the release time fails. After
        // the velocity record it loads. After the layer end it would address a layer past the last
        // one and fails.
        cases.push_back ({ "tag " + t + " for a layer no record created", end (opened().floatRecord (tag, 1.0f)), false });
        cases.push_back ({ "tag " + t + " after the layer's velocity",
                           end (opened().longRecord (eTagLayerVelocity, 1).floatRecord (tag, 1.0f).marker (18).marker (19)),
                           true });
        cases.push_back ({ "tag " + t + " for the layer after the last",
                           end (opened().longRecord (eTagLayerVelocity, 1).marker (eTagLayerEnd).floatRecord (tag, 1.0f)),
                           false });
    }

    // Wave numbers.
    auto withSlot = [&] (uint32_t number) {
        auto w = base.upToWaves();
        // Base's file with its one slot record set to number. With one wave, only 0 and E are in
        // range.
        return end (base.articulation (w, number));
    };
    // 1 equals the wave count, one past the last stored wave.
    cases.push_back ({ "wave number 1 with one wave record", withSlot (1), false });
    // A number with only the top bit set also fails; it is not the empty-slot value.
    cases.push_back ({ "wave number 2^31", withSlot (0x80000000u), false });
    cases.push_back ({ "wave number 4294967295 is an empty slot", withSlot (E), true });
    // Wave number 0 with no waves count and no wave record has nothing to refer to.
    cases.push_back ({ "wave number 0 before any wave record",
                       end (Writer().start().marker (7).marker (11).longRecord (eTagLayerWaveIdx, 0).marker (18)
                                .marker (19)),
                       false });

    // Counts and lengths that the remaining bytes cannot hold.
    auto waves = [&] (uint32_t count) { return Writer().start().longRecord (eTagSampleRate, 44100).longRecord (4, count); };
    // A count of 4294967295 followed by one wave record must fail on the bytes at hand.
    cases.push_back ({ "waves count 4294967295 in a small file", end (waves (0xFFFFFFFFu).waveRecord (1, base.stream, "")
                                                                          .marker (6)),
                       false });
    // The second of two counted records is missing, so the number of records must match the count.
    cases.push_back ({ "waves count 2 with one wave record", end (waves (2).waveRecord (1, base.stream, "").marker (6)),
                       false });
    // A hand-built wave record: tag 5, the length, a 9-byte prefix (channels byte, 800 bits, 33
    // samples) and the stream. A length of 4294967295 runs far past the file.
    cases.push_back ({ "wave record of length 4294967295",
                       end (waves (1).u32 (5).u32 (0xFFFFFFFFu).u8 (1).u32 (800).u32 (33).raw (base.stream.bytes)
                                .marker (6)),
                       false });
    // After the prefix the stream needs 800 / 8 + 1 = 101 bytes, so the least length is 9 + 101 =
    // 110; 109 leaves it one byte short.
    cases.push_back ({ "wave record one byte shorter than its stream (L = floor(B/8) + 9)",
                       end (waves (1).u32 (5).u32 (109).u8 (1).u32 (800).u32 (33).raw (base.stream.bytes).marker (6)),
                       false });
    // At exactly 110 nothing is left for a name, and the wave loads with an empty one.
    cases.push_back ({ "wave record of B = 800 and L = 110 has no name",
                       end (waves (1).u32 (5).u32 (110).u8 (1).u32 (800).u32 (33).raw (base.stream.bytes).marker (6)),
                       true });
    // Length 9 is the prefix alone, with 0 bits, 0 samples and no stream byte. It fails, while the
    // empty wave below, written by waveRecord, loads.
    cases.push_back ({ "wave record of length 9", end (waves (1).u32 (5).u32 (9).u8 (1).u32 (0).u32 (0).marker (6)), false });
    // Channel counts 0, 3 and 255 fail; only 1 and 2 load in these tests.
    for (uint8_t channels : { 0, 3, 255 })
        cases.push_back ({ "wave record with " + std::to_string (channels) + " channels",
                           end (waves (1).waveRecord (channels, base.stream, "").marker (6)), false });
    // A name length of 4294967295 with three bytes of text after an articulation start.
    cases.push_back ({ "name of length 4294967295",
                       end (base.upToWaves().marker (7).u32 (eTagArticulationName).u32 (0xFFFFFFFFu).text ("abc")),
                       false });
    // A name length of 12 with only three bytes left in the file.
    cases.push_back ({ "name longer than the rest of the file",
                       Writer().start().marker (7).u32 (eTagArticulationName).u32 (12).text ("abc").bytes, false });

    // Streams that do not hold what the record says.
    auto withStream = [&] (Stream stream) { return end (waves (1).waveRecord (1, stream, "n").marker (6)); };
    {
        // Each stream starts from the valid 33-value, 24-bit one and breaks one thing. Byte 0 is
        // the first block's header, the value width that the long-stream test also writes; 0 and
        // 26 are both refused.
        auto s = makeStream (33, 24);
        s.bytes[0] = 0;
        cases.push_back ({ "stream whose block header is 0", withStream (s), false });
        s.bytes[0] = 26;
        cases.push_back ({ "stream whose block header is 26", withStream (s), false });
        s = makeStream (33, 24);
        // 34 samples need 8 + 34 x 24 = 824 bits, more than the 800 the record gives.
        s.samples = 34;
        cases.push_back ({ "more samples than the stream's bits hold", withStream (s), false });
        // At 24 bits a value this large needs far more than 32 bits of stream, and it must still
        // be refused.
        s.samples = 0xFFFFFFFFu;
        cases.push_back ({ "4294967295 samples in a stream of 800 bits", withStream (s), false });
        s = makeStream (33, 24);
        // Eight extra bits and one byte after the last block are left over from the blocks, and
        // that fails.
        s.bits += 8;
        s.bytes.push_back (0);
        cases.push_back ({ "stream longer than its blocks", withStream (s), false });
        // 0 samples in 0 bits loads, so an empty wave is valid.
        cases.push_back ({ "empty wave: 0 samples in 0 bits", withStream (makeStream (0, 1)), true });
        // 202 values at 25 bits fill one block of 201 (8 + 201 x 25 = 5033 bits) and a second of
        // one value (8 + 25 = 33), 5066 bits in all.
        cases.push_back ({ "two blocks, the second of one value", withStream (makeStream (202, 25)), true });
    }
    return cases;
}

// After a failure the model must be empty and both rates back at the constructor's 44100, even
// when the file carried another rate.
void expectEmptyAfterFailure (CInstrument& instrument)
{
    EXPECT_TRUE (isEmpty (instrument));
    EXPECT_EQ (instrument.sampleRate, 44100u);
    EXPECT_EQ (instrument.wavePool.sampleRate, 44100u);
}
} // namespace

TEST (InstrumentFileLoader, AcceptsAndRejectsHeadersAndStructure)
{
    for (const auto& c : headerAndStructureCases())
    {
        SCOPED_TRACE (c.what);
        CInstrument instrument (44100);
        // Each case loads into a fresh instrument, and isLoaded must agree with the flag the load
        // returns.
        EXPECT_EQ (load (instrument, c.bytes), c.loads);
        EXPECT_EQ (instrument.isLoaded, c.loads);
        if (! c.loads)
            expectEmptyAfterFailure (instrument);
    }
}

TEST (InstrumentFileLoader, RejectsHostileFilesWithTheModelLeftEmpty)
{
    const Base base;
    for (const auto& c : hostileCases())
    {
        SCOPED_TRACE (c.what);
        // A model that held an instrument before: a failed load empties it.
        CInstrument instrument (44100);
        // The base file is loaded first, so a failing case must also clear what the model held
        // before.
        ASSERT_TRUE (load (instrument, base.file()));
        EXPECT_EQ (load (instrument, c.bytes), c.loads);
        if (! c.loads)
        {
            expectEmptyAfterFailure (instrument);
            continue;
        }
        // What loads refers only to samples the pool holds.
        for (auto& articulation : instrument.articulations)
            for (auto& layer : articulation.layers)
                for (const auto& slot : layer.multyWaves)
                    EXPECT_TRUE (slot.waveIdx == E || slot.waveIdx < instrument.wavePool.wavesCount);
    }
}

TEST (InstrumentFileLoader, FileCutAnywhereIsRejected)
{
    const Base base;
    // Every prefix shorter than the whole, from 0 bytes up, must fail.
    const Bytes files[] = {
        base.file(),
        // The waves' end record may be tag 3 itself.
        Writer().start().longRecord (eTagSampleRate, 44100).longRecord (eTagWavesCount, 1)
            .waveRecord (2, base.stream, "x").marker (eTagInstrumentEnd).bytes,
    };
    for (const auto& bytes : files)
    {
        CInstrument whole (44100);
        // The whole file must load first, so each failure below comes from the cut alone.
        ASSERT_TRUE (load (whole, bytes));
        for (size_t size = 0; size < bytes.size(); ++size)
        {
            SCOPED_TRACE (size);
            CInstrument instrument (44100);
            EXPECT_FALSE (load (instrument, Bytes (bytes.begin(), bytes.begin() + (long) size)));
            expectEmptyAfterFailure (instrument);
        }
    }
}

TEST (InstrumentFileLoader, RejectedFileKeepsTheRatesAndMissingFileFails)
{
    CInstrument instrument (44100);
    // A tag-20 record of 48000 that a truncated file carries must not stay behind.
    auto bytes = Base().upToWaves (48000).bytes;
    // The bytes end after the waves with no end record, so the load fails after reading the rate
    // record of 48000.
    EXPECT_FALSE (load (instrument, bytes));
    expectEmptyAfterFailure (instrument);

    TestAudioFiles::TempFolder folder;
    // A path in an existing folder that names no file fails, as does an empty path, and both leave
    // the model empty at 44100.
    EXPECT_FALSE (instrument.LoadCompressedInstrument (pathOf (folder.file ("missing.kci")).c_str()));
    EXPECT_FALSE (instrument.LoadCompressedInstrument (""));
    expectEmptyAfterFailure (instrument);
}

TEST (InstrumentFileLoader, LongStreamsAreCheckedToTheirLastBlock)
{
    // 200000 values at 17 bits: blocks of 8 + 201 x 17 = 3425 bits, about 425 kB in all, so
    // the stream is read in several pieces. Block 701 starts at bit 2400925, past byte 300000.
    const auto stream = makeStream (200000, 17, 9);
    // One wave and no articulation, so the stream is all that can fail.
    const auto fileWith = [] (const Stream& s) {
        return Writer().start().longRecord (eTagSampleRate, 44100).longRecord (eTagWavesCount, 1)
            .waveRecord (1, s, "long").marker (eTagWavesEnd).marker (eTagInstrumentEnd).bytes;
    };
    TestAudioFiles::TempFolder folder;
    const auto file = folder.file ("long.kci");
    // The undamaged stream must load and read back whole, so each failure below comes from the
    // damaged header alone.
    ASSERT_TRUE (writeFile (file, fileWith (stream)));
    CInstrument instrument (44100);
    ASSERT_TRUE (instrument.LoadCompressedInstrument (pathOf (file).c_str()));
    EXPECT_EQ (streamOf (*instrument.wavePool.ReplyWaveData (0)), stream.bytes);

    // 701 x 3425 = 2400925 is the first bit of block 701's header: byte 300115, mask 0x04, running
    // on into byte 300116.
    const uint64_t header = 701 * 3425;
    // 16 lies inside the width range but does not match the data, so the blocks no longer add up
    // to the stream's bit count. 0 and 26 are refused as in the short cases.
    for (unsigned width : { 0u, 26u, 16u })
    {
        SCOPED_TRACE (width);
        auto damaged = stream;
        // Writes width's 8 bits highest first, header bit i taking bit 7 - i of width, into bytes
        // that are read from their top bit down.
        for (unsigned i = 0; i < 8; ++i)
        {
            const uint64_t bit = header + i;
            const auto mask = (uint8_t) (0x80u >> (bit % 8));
            if ((width >> (7 - i)) & 1u)
                damaged.bytes[bit / 8] |= mask;
            else
                damaged.bytes[bit / 8] &= (uint8_t) ~mask;
        }
        ASSERT_TRUE (writeFile (file, fileWith (damaged)));
        // The same instrument is reused, so each failing load must empty it again after the
        // earlier success.
        EXPECT_FALSE (instrument.LoadCompressedInstrument (pathOf (file).c_str()));
        EXPECT_TRUE (isEmpty (instrument));
    }
}

TEST (InstrumentFileLoader, WaveRecordNameIsWhatFollowsTheStream)
{
    const Base base;
    const struct
    {
        std::string name;
        size_t bytesRead; // after the first nine bytes of the payload
    } cases[] = { { "snare1", 107 }, { "", 101 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A stereo wave record whose name is the case's name, or no name at all.
        auto w = Writer().start().longRecord (eTagSampleRate, 44100).longRecord (eTagWavesCount, 1)
                     .waveRecord (2, base.stream, c.name).marker (eTagWavesEnd).marker (eTagInstrumentEnd);
        CInstrument instrument (44100);
        ASSERT_TRUE (load (instrument, w.bytes));
        ASSERT_EQ (instrument.wavePool.wavesCount, 1u);
        const auto& wave = *instrument.wavePool.ReplyWaveData (0);
        EXPECT_EQ (wave.displayName, c.name);
        // Counts every payload byte after the nine-byte prefix: 101 stream bytes plus 6 for
        // "snare1" gives 107, or 101 with no name. The name is therefore what the record length
        // leaves after the stream.
        EXPECT_EQ (wave.ReplyCompressedDataSizeInBytes(), c.bytesRead);
        EXPECT_EQ (wave.ReplyCompressedDataSizeInBits(), 800u);
        EXPECT_EQ (wave.ReplySamplesCount(), 33u);
        EXPECT_TRUE (wave.IsStereo());
        EXPECT_EQ (streamOf (wave), base.stream.bytes);
    }
}

TEST (InstrumentFileLoader, ReleaseTimesCarryOverFromThePreviousArticulation)
{
    // Articulation 0 has no tag 9 or 10, 1 has both, 2 has none, 3 only tag 10.
    Writer w;
    w.start();
    // Writes one articulation with its name and any release time given, and no layers.
    auto articulation = [&] (const char* name, const float* minTime, const float* maxTime) {
        w.marker (eTagArticulationStart).stringRecord (eTagArticulationName, name);
        if (minTime != nullptr)
            w.floatRecord (eTagArticulationMinReleaseTime, *minTime);
        if (maxTime != nullptr)
            w.floatRecord (eTagArticulationMaxReleaseTime, *maxTime);
        w.marker (eTagArticulationEnd);
    };
    const float a = 0.3f, b = 0.7f, c = 2.5f;
    articulation ("first", nullptr, nullptr);
    articulation ("second", &a, &b);
    articulation ("third", nullptr, nullptr);
    articulation ("fourth", nullptr, &c);
    w.marker (eTagInstrumentEnd);

    CInstrument instrument (44100);
    ASSERT_TRUE (load (instrument, w.bytes));
    // The first articulation, with neither record, gets 0.1 and 0.2. Later ones take each missing
    // time from the articulation before, so "third" repeats a and b and "fourth" keeps a beside
    // its own c.
    const struct
    {
        const char* name;
        float minTime, maxTime;
    } expected[] = { { "first", 0.1f, 0.2f }, { "second", a, b }, { "third", a, b }, { "fourth", a, c } };
    ASSERT_EQ (instrument.articulations.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (expected[i].name);
        EXPECT_EQ (instrument.articulations[i].name, expected[i].name);
        EXPECT_EQ (instrument.articulations[i].ReplyMinReleaseTime(), expected[i].minTime);
        EXPECT_EQ (instrument.articulations[i].ReplyMaxReleaseTime(), expected[i].maxTime);
    }
}

TEST (InstrumentFileLoader, EmptySlotsReadBackInTheirColumns)
{
    const Base base;
    // One articulation and a layer of velocity 1, followed by five slot records alternating E and
    // 0.
    auto w = base.upToWaves().marker (7).marker (11).longRecord (12, 1);
    for (uint32_t number : { E, 0u, E, 0u, E })
        w.longRecord (eTagLayerWaveIdx, number);
    // Closes that layer, opens a second with a single slot 0, then closes the layer, the
    // articulation and the file with tag 3.
    w.marker (18).marker (11).longRecord (eTagLayerWaveIdx, 0).marker (18).marker (19).marker (3);
    CInstrument instrument (44100);
    ASSERT_TRUE (load (instrument, w.bytes));
    auto* layer = instrument.articulations[0].ReplyLayer (0);
    // Five records give five slots, and the empty ones keep their places instead of being skipped.
    ASSERT_EQ (layer->ReplyMultyWavesCount(), 5u);
    EXPECT_EQ (slotOf (instrument, 0, 0, 0), E);
    EXPECT_EQ (slotOf (instrument, 0, 0, 1), 0u);
    EXPECT_EQ (slotOf (instrument, 0, 0, 3), 0u);
    EXPECT_EQ (slotOf (instrument, 0, 0, 4), E);
    // Tag 11 starts the next layer's slots at column 0.
    ASSERT_EQ (instrument.articulations[0].ReplyLayer (1)->ReplyMultyWavesCount(), 1u);
    EXPECT_EQ (slotOf (instrument, 0, 1, 0), 0u);
}

//==============================================================================
TEST (InstrumentFileLoader, SamplesAtTheInstrumentsRateAreAdoptedUnconverted)
{
    const Base base;
    CInstrument instrument (44100);
    instrument.wavePool.sampleRate = 22050; // only the file's rate record sets it now
    // The file's rate equals the instrument's, so the sample is kept as stored, with the same
    // count and the same bytes.
    ASSERT_TRUE (load (instrument, base.file()));
    const auto& wave = *instrument.wavePool.ReplyWaveData (0);
    EXPECT_EQ (wave.sampleRate, 44100u);
    EXPECT_EQ (wave.ReplySamplesCount(), 33u);
    EXPECT_EQ (streamOf (wave), base.stream.bytes);
    EXPECT_EQ (instrument.wavePool.sampleRate, 44100u);
}

TEST (InstrumentFileLoader, RateRecordWithoutSamplesSetsOnlyThePoolRate)
{
    CInstrument instrument (44100);
    // A rate of 48000 with no waves: the pool takes the file's rate and keeps it, since there is
    // nothing to convert, while the instrument stays at 44100.
    ASSERT_TRUE (load (instrument, Writer().start().longRecord (eTagSampleRate, 48000).longRecord (eTagWavesCount, 0)
                                       .marker (eTagWavesEnd).marker (eTagInstrumentEnd).bytes));
    EXPECT_EQ (instrument.wavePool.sampleRate, 48000u);
    EXPECT_EQ (instrument.sampleRate, 44100u);
}

TEST (InstrumentFileLoader, SamplesAtAnotherRateAreConvertedOnceToTheInstrumentsRate)
{
    // Two samples stored at 48000: 48000 mono values and 2 x 48000 stereo values, one second
    // each. At 44100 they come back at 44100 Hz, trunc(48000 x 44100 / 48000) = 44100 frames
    // each, exactly; a second conversion would have changed the length again.
    const Stream mono = makeStream (48000, 10, 5), stereo = makeStream (96000, 10, 6);
    // Rate 48000, two wave records, then a short articulation after the waves end.
    auto w = Writer().start().longRecord (eTagSampleRate, 48000).longRecord (eTagWavesCount, 2)
                 .waveRecord (1, mono, "mono").waveRecord (2, stereo, "stereo").marker (eTagWavesEnd)
                 .marker (7).marker (11).longRecord (12, 0).longRecord (15, 0).longRecord (15, 1).marker (18).marker (19)
                 .marker (eTagInstrumentEnd);
    CInstrument instrument (44100);
    ASSERT_TRUE (load (instrument, w.bytes));
    EXPECT_EQ (instrument.wavePool.sampleRate, 44100u);
    EXPECT_EQ (instrument.sampleRate, 44100u);
    ASSERT_EQ (instrument.wavePool.wavesCount, 2u);
    const uint32_t channels[] = { 1, 2 };
    for (uint32_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (i);
        const auto& wave = *instrument.wavePool.ReplyWaveData (i);
        EXPECT_EQ (wave.sampleRate, 44100u);
        // After conversion the values are reached through ReplyDataPtr, and ReplyFloatData is
        // null.
        EXPECT_EQ (wave.ReplyFloatData(), nullptr);
        ASSERT_NE (wave.ReplyDataPtr(), nullptr);
        // ReplySamplesCount counts values over all channels, so frames come from dividing by
        // channels: 88200 / 2 for the stereo sample.
        const uint32_t frames = wave.ReplySamplesCount() / channels[i];
        EXPECT_EQ (frames, 44100u);
        EXPECT_EQ (wave.displayName, i == 0 ? "mono" : "stereo");
    }
}

//==============================================================================
TEST (InstrumentFileLoader, LoadWaveToPoolFindsAPathAgainAndReadsItOnce)
{
    TestAudioFiles::TempFolder folder;
    const auto file = folder.file ("a.wav");
    ASSERT_TRUE (TestAudioFiles::write (file, "wav", 44100, 1, 16, 1000, TestAudioFiles::sine (440, 44100)));
    CInstrument instrument (44100);

    // Starts at 99 so that the test sees the index being written.
    unsigned long first = 99;
    ASSERT_TRUE (instrument.loadWaveToPool (pathOf (file).c_str(), first));
    EXPECT_EQ (first, 0u);
    // A sample read from an audio file keeps the path it was given.
    EXPECT_EQ (instrument.wavePool.ReplyWaveData (0)->path, pathOf (file));

    // With the file gone, only the pool can answer: the same path is not read again.
    ASSERT_TRUE (file.deleteFile());
    unsigned long again = 99;
    // The path string matches sample 0's, so the answer comes from the pool without opening the
    // deleted file.
    ASSERT_TRUE (instrument.loadWaveToPool (pathOf (file).c_str(), again));
    EXPECT_EQ (again, 0u);
    EXPECT_EQ (instrument.wavePool.wavesCount, 1u);

    // The same file spelled differently is a second copy.
    ASSERT_TRUE (TestAudioFiles::write (file, "wav", 44100, 1, 16, 1000, TestAudioFiles::sine (440, 44100)));
    // "/./" names the same file with another string. Paths are compared as given, so the file is
    // read again and stored as sample 1.
    const auto otherSpelling = pathOf (folder.get()) + "/./a.wav";
    unsigned long second = 99;
    ASSERT_TRUE (instrument.loadWaveToPool (otherSpelling.c_str(), second));
    EXPECT_EQ (second, 1u);
    EXPECT_EQ (instrument.wavePool.wavesCount, 2u);
    // Adding samples to the pool creates no articulation.
    EXPECT_TRUE (instrument.articulations.empty());
}

TEST (InstrumentFileLoader, SamplesReadFromAudioFilesComeBackAsTheyWereEncoded)
{
    TestAudioFiles::TempFolder folder;
    const struct
    {
        const char* name;
        int channels, bits, frames;
    } files[] = { { "mono16.wav", 1, 16, 3000 }, { "stereo24.wav", 2, 24, 2500 } };
    CInstrument original (44100);
    for (unsigned long i = 0; i < 2; ++i)
    {
        const auto file = folder.file (files[i].name);
        // A mono 16-bit file and a stereo 24-bit file, holding sines at 220 and 440 Hz.
        ASSERT_TRUE (TestAudioFiles::write (file, "wav", 44100, files[i].channels, files[i].bits, files[i].frames,
                                            TestAudioFiles::sine (220.0 * (double) (i + 1), 44100, 0.8f)));
        unsigned long index = 0;
        ASSERT_TRUE (original.loadWaveToPool (pathOf (file).c_str(), index));
        // The display name is set after reading, so the test checks that it survives the write and
        // the read.
        original.wavePool.SetDisplayName (index, files[i].name);
        original.loadWave (index, 0, 0, i, 0);
    }
    const auto path = pathOf (folder.file ("from audio.kci"));
    // Reading the written file back must give the same value count, bit count and stream bytes as
    // the samples encoded in original.
    ASSERT_TRUE (original.ConvertInstrument (path.c_str()));

    CInstrument loaded (44100);
    ASSERT_TRUE (loaded.LoadCompressedInstrument (path.c_str()));
    ASSERT_EQ (loaded.wavePool.wavesCount, 2u);
    for (unsigned long i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (files[i].name);
        const auto& want = *original.wavePool.ReplyWaveData (i);
        const auto& got = *loaded.wavePool.ReplyWaveData (i);
        // Frames times channels: 3000 for the mono file and 5000 for the stereo one.
        EXPECT_EQ (got.ReplySamplesCount(), (uint32_t) (files[i].frames * files[i].channels));
        EXPECT_EQ (got.ReplySamplesCount(), want.ReplySamplesCount());
        EXPECT_EQ (got.channelsCount, files[i].channels);
        EXPECT_EQ (got.ReplyCompressedDataSizeInBits(), want.ReplyCompressedDataSizeInBits());
        EXPECT_EQ (streamOf (got), streamOf (want));
        EXPECT_EQ (got.displayName, files[i].name);
    }
}

TEST (InstrumentFileLoader, LoadWaveToPoolFailureChangesNothing)
{
    TestAudioFiles::TempFolder folder;
    const auto silent = folder.file ("empty.wav");
    // A valid file with 0 frames.
    ASSERT_TRUE (TestAudioFiles::write (silent, "wav", 44100, 1, 16, 0, TestAudioFiles::sine (440, 44100)));
    const auto notAudio = folder.file ("text.wav");
    // Text that is not audio, saved under a .wav name.
    ASSERT_TRUE (notAudio.replaceWithText ("not a wave file"));
    const std::string paths[] = { pathOf (folder.file ("missing.wav")), pathOf (silent), pathOf (notAudio), "" };

    CInstrument instrument (44100);
    // One sample is already present, so a failure that added or dropped an entry would change the
    // counts.
    instrument.wavePool.AddWaveData (makeWave (makeStream (3, 2), 1, 44100, "kept"));
    for (const auto& path : paths)
    {
        SCOPED_TRACE (path);
        unsigned long index = 77;
        EXPECT_FALSE (instrument.loadWaveToPool (path.c_str(), index));
        // On failure the out index keeps its old value.
        EXPECT_EQ (index, 77u);
        EXPECT_EQ (instrument.wavePool.wavesCount, 1u);
        EXPECT_EQ (instrument.wavePool.items.size(), 1u);
    }
}

TEST (InstrumentFileLoader, LoadWaveToPoolConvertsToThePoolsRate)
{
    TestAudioFiles::TempFolder folder;
    const auto file = folder.file ("48k.wav");
    // 4800 stereo frames at 48000, a tenth of a second.
    ASSERT_TRUE (TestAudioFiles::write (file, "wav", 48000, 2, 24, 4800, TestAudioFiles::sine (440, 48000)));
    CInstrument instrument (44100);
    unsigned long index = 0;
    ASSERT_TRUE (instrument.loadWaveToPool (pathOf (file).c_str(), index));
    const auto& wave = *instrument.wavePool.ReplyWaveData (index);
    EXPECT_EQ (wave.sampleRate, 44100u);
    // trunc(4800 x 44100 / 48000) frames, exactly, two values each.
    EXPECT_EQ (wave.ReplySamplesCount(), 2u * 4410u);
    // The file is converted to the pool's rate; the pool's rate does not follow the file.
    EXPECT_EQ (instrument.wavePool.sampleRate, 44100u);
}
