/*
 * Saves instruments through ConvertInstrument and checks the written bytes. Whole files are
 * compared with ones built record by record with Writer. recordsOf splits a saved file into tag
 * and payload records, so that valuesOf and waveNamesOf can pick out wave counts, slot indexes and
 * stored names. Saved bundles a temporary folder, the save's result and the file read back.
 * Further tests aim saves at places that cannot be written, at an existing file, through a
 * symbolic link and, on POSIX, under a file size limit, and use snapshot to see that a failed save
 * leaves the folder as it was.
 */
#include "InstrumentFileTestRecords.h"
#include "TestAudioFiles.h"

#include <gtest/gtest.h>

#include <map>

#if defined(__unix__) || defined(__APPLE__)
  #include <csignal>
  #include <sys/resource.h>
#endif

using namespace KciTest;

namespace
{
/** One record of a written file: its tag and its payload. */
struct Record
{
    uint32_t tag;
    Bytes payload;

    // Reads four payload bytes from `at` as a little-endian value, the order Writer::u32 writes;
    // there is no bounds check, so `at + 3` must lie inside the payload.
    uint32_t u32 (size_t at = 0) const
    {
        return (uint32_t) payload[at] | ((uint32_t) payload[at + 1] << 8) | ((uint32_t) payload[at + 2] << 16)
               | ((uint32_t) payload[at + 3] << 24);
    }
};

/** Splits a file after its 64-byte header into records; every length is its payload's. */
std::vector<Record> recordsOf (const Bytes& file)
{
    std::vector<Record> records;
    // Starts after the 64-byte block that Writer::header pads or cuts the header text to; each
    // record is then an 8-byte tag and length followed by `length` payload bytes.
    size_t at = 64;
    while (at + 8 <= file.size())
    {
        Record r;
        // Wraps the 8 header bytes in a temporary Record to reuse its little-endian read; offset 0
        // gives the tag.
        r.tag = Record { 0, Bytes (file.begin() + (long) at, file.begin() + (long) at + 8) }.u32();
        // The length is bytes 4 to 7 of the record header; for a long record they are 04 00 00 00,
        // so its payload is the next 4 bytes.
        const uint32_t length = Record { 0, Bytes (file.begin() + (long) at + 4, file.begin() + (long) at + 8) }.u32();
        at += 8;
        // A length that runs past the end stops the split without keeping that record, as do
        // trailing bytes shorter than a record header; the check below reports a walk that does
        // not land on the file's end.
        if (at + length > file.size())
            break;
        r.payload.assign (file.begin() + (long) at, file.begin() + (long) (at + length));
        at += length;
        records.push_back (std::move (r));
    }
    EXPECT_EQ (at, file.size()) << "records do not end where the file ends";
    return records;
}

// Collects the first four payload bytes of each record with `tag`, in file order, such as the wave
// count or the slot indexes.
std::vector<uint32_t> valuesOf (const std::vector<Record>& records, uint32_t tag)
{
    std::vector<uint32_t> values;
    for (const auto& r : records)
        if (r.tag == tag)
            values.push_back (r.u32());
    return values;
}

std::vector<std::string> waveNamesOf (const std::vector<Record>& records)
{
    std::vector<std::string> names;
    for (const auto& r : records)
        if (r.tag == eTagCompressedWave)
        {
            // A wave payload holds channels at 0, bits at 1, samples at 5, then floor(bits / 8) +
            // 1 stream bytes from offset 9, then the name to the end; for bits = 800 the stream is
            // 101 bytes and the name starts at 110.
            const uint32_t bits = r.u32 (1);
            names.emplace_back (r.payload.begin() + 9 + bits / 8 + 1, r.payload.end());
        }
    return names;
}

/** An instrument saved into a temporary folder, and the file's bytes. */
struct Saved
{
    // Declared before `file`, so the folder exists when `file` is initialised from it, since
    // members initialise in declaration order.
    TestAudioFiles::TempFolder folder;
    juce::File file = folder.file ("instrument.kci");
    bool ok = false;
    Bytes bytes;

    explicit Saved (CInstrument& instrument)
    {
        // The file is read back whatever the result, so a test can check both the result and what
        // is on disk.
        ok = instrument.ConvertInstrument (pathOf (file).c_str());
        bytes = readFile (file);
    }
};

void addSlots (CInstrument& instrument, unsigned long articulation, unsigned long layer,
               const std::vector<uint32_t>& indexes)
{
    // Each entry is slot column s. A real index is loaded at slot s, while kEmptyWaveIdx only
    // widens the layer's slots to s + 1, so an empty slot keeps its column: {E, 1, E} gives three
    // slots with index 1 in the middle.
    for (size_t s = 0; s < indexes.size(); ++s)
        if (indexes[s] != kEmptyWaveIdx)
            instrument.loadWave (indexes[s], articulation, layer, s, 0);
        else
            instrument.articulations[articulation].layers[layer].multyWaves.resize (
                std::max (instrument.articulations[articulation].layers[layer].multyWaves.size(), s + 1));
}
} // namespace

TEST (InstrumentFileWriter, EmptyInstrumentIs136Bytes)
{
    CInstrument instrument (44100);
    Saved saved (instrument);
    ASSERT_TRUE (saved.ok);
    // An instrument without samples still names an audio rate: the pool's.
    const auto expected = Writer().start().longRecord (eTagSampleRate, 44100).longRecord (eTagWavesCount, 0)
                              .marker (eTagWavesEnd).marker (eTagInstrumentEnd).bytes;
    // 96 bytes from start(), two long records of 12 bytes and two markers of 8: 96 + 24 + 16 =
    // 136.
    ASSERT_EQ (expected.size(), 136u);
    EXPECT_EQ (saved.bytes, expected);
    // A successful save leaves the instrument marked as loaded, even with nothing in it.
    EXPECT_TRUE (instrument.isLoaded);
}

TEST (InstrumentFileWriter, OneSampleInstrumentIs400BytesInTheOrderOfTheFormat)
{
    // A mono sample of B = 800 bits (one block: 8 + 33 x 24) with a 6-byte display name.
    const auto stream = makeStream (33, 24);
    // One block, since 33 is at most 201: 8 header bits + 33 × 24 = 800 bits, stored in 800 / 8 +
    // 1 = 101 bytes.
    ASSERT_EQ (stream.bits, 800u);
    CInstrument instrument (44100);
    instrument.wavePool.AddWaveData (makeWave (stream, 1, 44100, "kick_1"));
    instrument.articulations.resize (1);
    auto& articulation = instrument.articulations[0];
    articulation.name = "Kick";
    articulation.SetMinReleaseTime (0.25f);
    articulation.SetMaxReleaseTime (0.75f);
    // A negative velocity is kept; the file holds its 32-bit two's complement, as the (uint32_t)
    // -3 below expects.
    articulation.SetLayerVelocity (0, -3);
    articulation.SetLayerMinVolume (0, 0.125f);
    articulation.SetLayerMaxVolume (0, 0.875f);
    articulation.SetMinReleaseTimeForLayer (0, 0.3f);
    articulation.SetMaxReleaseTimeForLayer (0, 0.9f);
    articulation.AddWaveIdx (0, 0, 0, 0);

    Saved saved (instrument);
    ASSERT_TRUE (saved.ok);
    const auto expected = Writer().start()
                              .longRecord (eTagSampleRate, 44100).longRecord (eTagWavesCount, 1)
                              .waveRecord (1, stream, "kick_1")
                              .marker (eTagWavesEnd)
                              .marker (eTagArticulationStart).stringRecord (eTagArticulationName, "Kick")
                              .floatRecord (eTagArticulationMinReleaseTime, 0.25f)
                              .floatRecord (eTagArticulationMaxReleaseTime, 0.75f)
                              .marker (eTagLayerStart).longRecord (eTagLayerVelocity, (uint32_t) -3)
                              .floatRecord (eTagLayerMinVolume, 0.125f).floatRecord (eTagLayerMaxVolume, 0.875f)
                              .floatRecord (eTagLayerMinReleaseTime, 0.3f).floatRecord (eTagLayerMaxReleaseTime, 0.9f)
                              .longRecord (eTagLayerWaveIdx, 0)
                              .marker (eTagLayerEnd).marker (eTagArticulationEnd)
                              .marker (eTagInstrumentEnd).bytes;
    // 96 (start) + 24 (rate, count) + 124 (wave, 8 + 116) + 8 (waves end) + 44 (articulation
    // start, name, two times) + 80 (layer start, velocity, four floats, slot) + 24 (three end
    // markers) = 400.
    ASSERT_EQ (expected.size(), 400u);
    EXPECT_EQ (saved.bytes, expected);
    // L = 100 + 6 + 10 and 101 stream bytes.
    const auto records = recordsOf (saved.bytes);
    // Records 0 to 4 are version, vendor, instrument start, rate and wave count, so the wave
    // record is records[5].
    ASSERT_EQ (records[5].tag, (uint32_t) eTagCompressedWave);
    EXPECT_EQ (records[5].payload.size(), 116u);
}

TEST (InstrumentFileWriter, StoresUsedSamplesOnceInPoolOrderAndRenumbersThem)
{
    struct Case
    {
        const char* what;
        uint32_t poolSize;
        std::vector<std::vector<std::vector<uint32_t>>> slots; // articulation, layer, slot
        std::vector<std::string> storedNames;                  // wave records in file order
        std::vector<uint32_t> slotValues;                      // tag-15 values in file order
    };
    const uint32_t E = kEmptyWaveIdx;
    // In the second case pool indexes 1 and 3 become file indexes 0 and 1, so slots 3, 1, 3 read
    // back as 1, 0, 1; index 7 in a pool of one lies beyond it and comes out as E.
    const Case cases[] = {
        { "one sample used by three slots in two articulations", 1, { { { 0, 0 } }, { { 0 } } }, { "s0" }, { 0, 0, 0 } },
        { "pool 0..4, only 1 and 3 used", 5, { { { 3, 1 }, { 3 } } }, { "s1", "s3" }, { 1, 0, 1 } },
        { "empty slots keep their columns", 2, { { { E, 1, E } } }, { "s1" }, { E, 0, E } },
        { "a slot the pool does not hold is written empty", 1, { { { 0, 7 } } }, { "s0" }, { 0, E } },
        { "unused pool, empty layer", 3, { { {} } }, {}, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        CInstrument instrument (44100);
        for (uint32_t i = 0; i < c.poolSize; ++i)
            instrument.wavePool.AddWaveData (makeWave (makeStream (10 + i, 3 + i, i), 1, 44100, "s" + std::to_string (i)));
        instrument.articulations.resize (c.slots.size());
        for (size_t a = 0; a < c.slots.size(); ++a)
        {
            // Layers are sized first, so a layer with no slots, as in the last case, still exists
            // in the model.
            instrument.articulations[a].layers.resize (c.slots[a].size());
            for (size_t l = 0; l < c.slots[a].size(); ++l)
                addSlots (instrument, a, l, c.slots[a][l]);
        }

        Saved saved (instrument);
        ASSERT_TRUE (saved.ok);
        const auto records = recordsOf (saved.bytes);
        // The count record holds the number of stored samples, not the pool size.
        EXPECT_EQ (valuesOf (records, eTagWavesCount), (std::vector<uint32_t> { (uint32_t) c.storedNames.size() }));
        EXPECT_EQ (waveNamesOf (records), c.storedNames);
        EXPECT_EQ (valuesOf (records, eTagLayerWaveIdx), c.slotValues);
        // The model is read, not changed.
        EXPECT_EQ (instrument.wavePool.wavesCount, c.poolSize);
    }
}

TEST (InstrumentFileWriter, LayerWithoutSlotsAndArticulationWithoutNameWriteTheirFixedRecords)
{
    CInstrument instrument (48000);
    instrument.articulations.resize (1);
    instrument.articulations[0].layers.resize (1);
    Saved saved (instrument);
    ASSERT_TRUE (saved.ok);
    std::vector<uint32_t> tags;
    for (const auto& r : recordsOf (saved.bytes))
        tags.push_back (r.tag);
    // The layer and articulation records appear though the layer has no slots; only tag 15, the
    // slot record, is absent.
    EXPECT_EQ (tags, (std::vector<uint32_t> { 1, 21, 2, 20, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19, 3 }));
    EXPECT_TRUE (recordsOf (saved.bytes)[7].payload.empty()); // the tag-8 name record
}

TEST (InstrumentFileWriter, SampleRateRecordIsSampleZerosRateEvenWhenUnused)
{
    CInstrument instrument (48000);
    instrument.wavePool.AddWaveData (makeWave (makeStream (5, 4), 1, 48000, "unused"));
    instrument.wavePool.AddWaveData (makeWave (makeStream (5, 4), 2, 48000, "used"));
    // Only the second, stereo sample is put in a slot, so the first is left out of the file.
    instrument.loadWave (1, 0, 0, 0, 0);
    Saved saved (instrument);
    ASSERT_TRUE (saved.ok);
    const auto records = recordsOf (saved.bytes);
    EXPECT_EQ (valuesOf (records, eTagSampleRate), (std::vector<uint32_t> { 48000 }));
    EXPECT_EQ (waveNamesOf (records), (std::vector<std::string> { "used" }));
    // records[5] is the only wave record, and payload byte 0 is its channel count.
    EXPECT_EQ (records[5].payload[0], 2); // stereo
}

//==============================================================================
namespace
{
/** Every file under a folder with its bytes, to see that a failed save changed nothing. */
std::map<std::string, Bytes> snapshot (const juce::File& folder)
{
    // Keys are full paths and folders map to no bytes, so comparing two snapshots sees any file or
    // folder that was added, removed or changed.
    std::map<std::string, Bytes> files;
    // Hidden files too: the temporary file of a save is hidden.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        files[entry.getFile().getFullPathName().toStdString()] =
            entry.getFile().isDirectory() ? Bytes {} : readFile (entry.getFile());
    return files;
}

/** An instrument whose file is about 200 kB: a few samples of 20000 values at 24 bits. */
void fillLargeInstrument (CInstrument& instrument)
{
    // Each stream is 100 blocks (99 of 201 values and one of 101): 100 × 8 + 20000 × 24 = 480800
    // bits, or 60101 bytes; three of them give the 180000-byte bound checked after a complete
    // save.
    for (uint32_t i = 0; i < 3; ++i)
    {
        instrument.wavePool.AddWaveData (makeWave (makeStream (20000, 24, i), 1, 44100, "big"));
        // Sample i goes to slot i of layer 0 in articulation 0, so all three are used and written.
        instrument.loadWave (i, 0, 0, i, 0);
    }
}
} // namespace

TEST (InstrumentFileWriter, SaveToAnUnwritablePlaceFailsAndChangesNothing)
{
    TestAudioFiles::TempFolder folder;
    const auto plainFile = folder.file ("plain.txt");
    ASSERT_TRUE (writeFile (plainFile, { 'o', 'l', 'd' }));
    const auto subFolder = folder.file ("sub");
    ASSERT_TRUE (subFolder.createDirectory());
    ASSERT_TRUE (writeFile (subFolder.getChildFile ("keep.kci"), { 1 }));

    // Permissions do not stop root, so the places are ones that no user can write to.
    const std::string places[] = {
        "",
        pathOf (plainFile.getChildFile ("instrument.kci")),         // below a plain file
        pathOf (folder.file ("missing").getChildFile ("i.kci")),    // in a folder that does not exist
        pathOf (subFolder),                                        // a folder itself
        pathOf (folder.get()) + "/",
    };
    for (const auto& place : places)
    {
        SCOPED_TRACE (place);
        // Taken anew for each place, so that only what this save changed is compared.
        const auto before = snapshot (folder.get());
        CInstrument instrument (44100);
        fillLargeInstrument (instrument);
        EXPECT_FALSE (instrument.ConvertInstrument (place.c_str()));
        EXPECT_TRUE (instrument.isLoaded);
        EXPECT_EQ (snapshot (folder.get()), before);
    }
}

TEST (InstrumentFileWriter, SaveReplacesAnOldFileOnlyWhenComplete)
{
    TestAudioFiles::TempFolder folder;
    const auto file = folder.file ("instrument.kci");
    ASSERT_TRUE (writeFile (file, { 'o', 'l', 'd' }));
    CInstrument instrument (44100);
    fillLargeInstrument (instrument);
    ASSERT_TRUE (instrument.ConvertInstrument (pathOf (file).c_str()));
    const auto bytes = readFile (file);
    // Over 180000 bytes means all three streams of 60101 bytes reached the file.
    EXPECT_GT (bytes.size(), 180000u);
    // The header text is 29 characters long, not counting its terminator.
    EXPECT_EQ (std::string (bytes.begin(), bytes.begin() + 29), kHeaderText);
    // A single entry: no temporary file remains beside the saved one.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST (InstrumentFileWriter, SaveThroughASymbolicLinkReplacesTheFileItPointsTo)
{
    TestAudioFiles::TempFolder folder;
    const auto real = folder.file ("real.kci");
    const auto link = folder.file ("link.kci");
    ASSERT_TRUE (writeFile (real, { 'o', 'l', 'd' }));
    // Creates `link` pointing at `real`, replacing any existing link.
    ASSERT_TRUE (real.createSymbolicLink (link, true));
    CInstrument instrument (44100);
    ASSERT_TRUE (instrument.ConvertInstrument (pathOf (link).c_str()));
    EXPECT_TRUE (link.isSymbolicLink());
    // The empty instrument's 136 bytes land in the target, while the link itself stays a link.
    EXPECT_EQ (readFile (real).size(), 136u);
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2);
}

#if defined(__unix__) || defined(__APPLE__)
TEST (InstrumentFileWriter, InterruptedSaveLeavesTheOldFileAndNoTemporaryFile)
{
    // A disk that fills up part-way, made deterministic: the file size limit of this process
    // makes every write past 64 kB fail (EFBIG) as a full disk would (ENOSPC). The signal
    // that the limit raises is ignored so that the write just fails.
    TestAudioFiles::TempFolder folder;
    const auto file = folder.file ("instrument.kci");
    const Bytes old { 'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e' };
    ASSERT_TRUE (writeFile (file, old));
    CInstrument instrument (44100);
    fillLargeInstrument (instrument);

    rlimit saved {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &saved), 0);
    // Ignored before the limit is lowered, so a write past the limit fails with an error instead
    // of ending the process.
    auto* previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // 64 kB is well below the roughly 180 kB the file needs, so the save cannot be completed.
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);
    const bool ok = instrument.ConvertInstrument (pathOf (file).c_str());
    // Limit and handler are restored right after the save and before any check, so the reads and
    // the second save run without the limit.
    setrlimit (RLIMIT_FSIZE, &saved);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_FALSE (ok);
    EXPECT_EQ (readFile (file), old);
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    // With room again the same save goes through.
    EXPECT_TRUE (instrument.ConvertInstrument (pathOf (file).c_str()));
    EXPECT_GT (readFile (file).size(), 180000u);
}
#endif
