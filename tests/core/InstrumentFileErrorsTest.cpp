// The reasons a failed open or save gives: the words a user reads and the byte at which a
// damaged file goes wrong.
#include "InstrumentFileTestRecords.h"
#include "OtherUser.h"
#include "TestAudioFiles.h"

#include <gtest/gtest.h>

#if defined(__unix__) || defined(__APPLE__)
  #include <sys/stat.h>
#endif

using namespace KciTest;

namespace
{
/** One wave of 33 values at 24 bits (B = 800), named "ab", and one articulation using it. */
struct Base
{
    Stream stream = makeStream (33, 24);

    // Builds the file up to and including the waves-end marker. The rate parameter lets a case
    // store a bad rate, for example 0 in the "samples at 0 Hz" case.
    Writer upToWaves (uint32_t rate = 44100) const
    {
        return Writer().start().longRecord (eTagSampleRate, rate).longRecord (eTagWavesCount, 1)
            .waveRecord (1, stream, "ab").marker (eTagWavesEnd);
    }
    // With the default slot 0 the layer refers to the only wave. Passing 3 makes it name a wave
    // the file does not hold.
    Writer& articulation (Writer& w, uint32_t slot = 0) const
    {
        return w.marker (eTagArticulationStart).stringRecord (eTagArticulationName, "A")
            .marker (eTagLayerStart).longRecord (eTagLayerVelocity, 5).longRecord (eTagLayerWaveIdx, slot)
            .marker (eTagLayerEnd).marker (eTagArticulationEnd);
    }
    // The well-formed file that each damaged case copies, and the one loaded after every failure
    // to show that a success clears lastError.
    Bytes file() const
    {
        auto w = upToWaves();
        return articulation (w).marker (eTagInstrumentEnd).bytes;
    }
};

// Header 64, version 12, vendor 12, tag 2 8: the body starts at byte 96; the rate record is
// there, the waves count at 108 and the first wave record at 120 (8 + 110 bytes + "ab").
constexpr uint64_t kRateAt = 96;
constexpr uint64_t kWaveAt = 120;
// Offset of the waves-end marker: the wave record's 8-byte tag and length, its 110 bytes and the 2
// bytes of "ab" after kWaveAt, so 120 + 120 = 240.
constexpr uint64_t kWavesEndAt = kWaveAt + 8 + 110 + 2;

// Writes value least significant byte first, so 5 at byte 72 becomes 05 00 00 00 at bytes 72 to
// 75.
void putU32 (Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + (size_t) i] = (uint8_t) (value >> (8 * i));
}

// Expected text for a damaged body, with the offset of the failing record in decimal.
std::string damagedAt (uint64_t offset, const std::string& what)
{
    return "Cannot open the instrument: the file is damaged at byte " + std::to_string (offset) + ": " + what + ".";
}
} // namespace

TEST (InstrumentFileErrors, DamagedFilesNameTheRecordAndItsByte)
{
    const Base base;
    const auto good = base.file();
    struct Case
    {
        std::string what;
        Bytes bytes;
        std::string message;
    };
    std::vector<Case> cases;

    auto header = good;
    // Byte 3 lies inside the 64-byte header, so the file is refused before any record is read.
    header[3] = 'X';
    cases.push_back ({ "header", header,
                       "Cannot open the instrument: it is not an instrument file (its header is wrong)." });
    auto version = good;
    // Byte 72 is the version value: after the 64-byte header and the version record's 8-byte tag
    // and length.
    putU32 (version, 72, 5);
    cases.push_back ({ "version 5", version,
                       "Cannot open the instrument: the file format version is 5; only version 4 can be read." });

    auto longWave = good;
    // kWaveAt + 4 is the wave record's length field after its 4-byte tag; 100000 is more than the
    // file's size.
    putU32 (longWave, kWaveAt + 4, 100000);
    cases.push_back ({ "wave longer than the file", longWave, damagedAt (kWaveAt, "a wave record is longer than the file") });
    auto channels = good;
    // The channel count is the single byte after the tag and length; 3 is refused, with the count
    // quoted in the message.
    channels[kWaveAt + 8] = 3;
    cases.push_back ({ "three channels", channels, damagedAt (kWaveAt, "a wave record has 3 channels") });
    auto samples = good;
    // Byte 13 of the record holds the value count, after the channel byte and the 4-byte bit
    // count; 34 does not match the 33-value stream.
    putU32 (samples, kWaveAt + 13, 34);
    cases.push_back ({ "samples the stream does not hold", samples,
                       damagedAt (kWaveAt, "a wave record holds a stream that does not match its 34 values") });

    // Rates just outside 1000 to 768000 Hz and the largest 32-bit value; each is written at
    // kRateAt + 8, the value after the record's tag and length.
    for (uint32_t rate : { 68u, 999u, 768001u, 4294967295u })
    {
        auto bytes = good;
        putU32 (bytes, kRateAt + 8, rate);
        cases.push_back ({ "rate " + std::to_string (rate), bytes,
                           damagedAt (kRateAt, "the sample rate record says " + std::to_string (rate)
                                                   + " Hz, which is not an audio rate (1000 to 768000 Hz)") });
    }
    auto rateLength = good;
    // The length field of the rate record now claims 8 bytes instead of 4; the error points at the
    // record's start.
    putU32 (rateLength, kRateAt + 4, 8);
    cases.push_back ({ "rate record of length 8", rateLength,
                       damagedAt (kRateAt, "a sample rate record has length 8 instead of 4") });
    // A rate record placed after the waves-end marker is reported at its own start, 8 bytes past
    // kWavesEndAt.
    cases.push_back ({ "rate record after the waves",
                       Writer().raw (base.upToWaves().bytes).longRecord (eTagSampleRate, 44100)
                           .marker (eTagInstrumentEnd).bytes,
                       damagedAt (kWavesEndAt + 8, "a sample rate record comes after the samples") });
    // With rate 0 and one wave stored, the error is reported at byte 108, the waves-count record,
    // rather than at the rate record.
    cases.push_back ({ "samples at 0 Hz", Writer().raw (base.upToWaves (0).bytes).marker (eTagInstrumentEnd).bytes,
                       damagedAt (108, "the samples are stored at 0 Hz") });

    auto slot = base.upToWaves();
    // Offset of the layer's wave-index record: past the waves part, articulation start 8, name
    // record 8 + 1 for "A", layer start 8 and the 12-byte velocity record.
    const uint64_t slotAt = slot.bytes.size() + 8 + 8 + 1 + 8 + 12;
    base.articulation (slot, 3).marker (eTagInstrumentEnd);
    cases.push_back ({ "wave number 3", slot.bytes,
                       damagedAt (slotAt, "a layer slot refers to wave number 3, which the file does not hold") });
    // Dropping the last 8 bytes removes exactly the instrument-end marker; the error names the
    // byte where it should begin.
    cases.push_back ({ "cut before tag 3", Bytes (good.begin(), good.end() - 8),
                       damagedAt (good.size() - 8, "the file ends before the instrument end record") });
    const auto endRightAfterWaves = Writer().raw (base.upToWaves().bytes).bytes;
    // Only 6 of the waves-end marker's 8 bytes remain, and the error points at the marker's first
    // byte.
    cases.push_back ({ "cut inside the record after the waves", Bytes (endRightAfterWaves.begin(), endRightAfterWaves.end() - 2),
                       damagedAt (kWavesEndAt, "the file ends before the instrument end record") });
    // Cutting 2 bytes before slotAt ends the file inside the velocity record, which starts 12
    // bytes earlier.
    cases.push_back ({ "cut inside a velocity record", Bytes (good.begin(), good.begin() + (long) slotAt - 2),
                       damagedAt (slotAt - 12, "the file ends inside a layer velocity record") });
    cases.push_back ({ "layer outside an articulation",
                       Writer().raw (base.upToWaves().bytes).marker (eTagLayerStart).marker (eTagInstrumentEnd).bytes,
                       damagedAt (kWavesEndAt + 8, "a layer start record stands outside an articulation") });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        CInstrument instrument (44100);
        // A failed load must leave the instrument empty, and the same object must then accept the
        // good file with lastError reset to empty.
        EXPECT_FALSE (instrument.LoadCompressedInstrumentFromMemory (c.bytes.data(), c.bytes.size()));
        EXPECT_EQ (instrument.lastError, c.message);
        EXPECT_TRUE (isEmpty (instrument));
        // A success clears the reason.
        EXPECT_TRUE (instrument.LoadCompressedInstrumentFromMemory (good.data(), good.size()));
        EXPECT_EQ (instrument.lastError, "");
    }
}

TEST (InstrumentFileErrors, OpeningNamesTheFileAndWhatStoppedIt)
{
    TestAudioFiles::TempFolder folder;
    const auto damaged = folder.file ("damaged.kci");
    auto bytes = Base().file();
    // The same oversized length as the in-memory case, now read from disk, so the message is the
    // path-quoting form of the same reason.
    putU32 (bytes, kWaveAt + 4, 100000);
    ASSERT_TRUE (writeFile (damaged, bytes));
    const auto quoted = [] (const juce::File& f) { return "\"" + pathOf (f) + "\""; };

    const struct
    {
        std::string path, message;
    } cases[] = {
        { pathOf (folder.file ("missing.kci")), "Cannot open " + quoted (folder.file ("missing.kci"))
                                                    + ": the file does not exist." },
        { pathOf (folder.get()), "Cannot open " + quoted (folder.get()) + ": it is a folder." },
        { "", "Cannot open \"\": no file name was given." },
        { pathOf (damaged), "Cannot open " + quoted (damaged) + ": the file is damaged at byte 120: a wave record is "
                                                                "longer than the file." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        CInstrument instrument (44100);
        EXPECT_FALSE (instrument.LoadCompressedInstrument (c.path.c_str()));
        EXPECT_EQ (instrument.lastError, c.message);
    }
}

#if defined(__unix__) || defined(__APPLE__)
TEST (InstrumentFileErrors, AFileThatMayNotBeReadSaysPermissionDenied)
{
    TestAudioFiles::TempFolder folder;
    const auto file = folder.file ("private.kci");
    ASSERT_TRUE (writeFile (file, Base().file()));
    // Mode 0 removes every permission. The load runs through OtherUser::run, whose result is
    // kPassed only if the lambda returns true; kUnavailable skips the test.
    ASSERT_EQ (::chmod (pathOf (file).c_str(), 0), 0);
    const auto path = pathOf (file);
    const int result = OtherUser::run ([&] {
        CInstrument instrument (44100);
        return ! instrument.LoadCompressedInstrument (path.c_str())
               && instrument.lastError == "Cannot open \"" + path + "\": permission denied.";
    });
    if (result == OtherUser::kUnavailable)
        GTEST_SKIP() << "no other user to run as";
    EXPECT_EQ (result, OtherUser::kPassed);
}
#endif

//==============================================================================
namespace
{
// Gives the instrument one 2000-value wave at 44100 Hz named "kick", placed with loadWave, so each
// save below has a sample to write.
void fillOneSample (CInstrument& instrument)
{
    instrument.wavePool.AddWaveData (makeWave (makeStream (2000, 20), 1, 44100, "kick"));
    instrument.loadWave (0, 0, 0, 0, 0);
}
} // namespace

TEST (InstrumentFileErrors, SavingNamesWhatStoppedIt)
{
    TestAudioFiles::TempFolder folder;
    const auto readOnly = folder.file ("read-only.kci");
    // A read-only file with known bytes; the check after the loop proves a refused save leaves its
    // content untouched.
    ASSERT_TRUE (writeFile (readOnly, { 'o', 'l', 'd' }));
    ASSERT_TRUE (readOnly.setReadOnly (true));
    const auto quoted = [] (const juce::File& f) { return "\"" + pathOf (f) + "\""; };
    const auto missing = folder.file ("missing");

    const struct
    {
        std::string path, message;
    } cases[] = {
        { pathOf (missing.getChildFile ("i.kci")),
          "Cannot save " + quoted (missing.getChildFile ("i.kci")) + ": the folder " + quoted (missing) + " does not exist." },
        { pathOf (folder.get()), "Cannot save " + quoted (folder.get()) + ": it is a folder." },
        { pathOf (readOnly), "Cannot save " + quoted (readOnly) + ": the file is read-only." },
        { "", "Cannot save \"\": no file name was given." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        CInstrument instrument (44100);
        fillOneSample (instrument);
        EXPECT_FALSE (instrument.ConvertInstrument (c.path.c_str()));
        EXPECT_EQ (instrument.lastError, c.message);
    }
    EXPECT_EQ (readFile (readOnly), (Bytes { 'o', 'l', 'd' }));

    // A success clears the reason.
    CInstrument instrument (44100);
    fillOneSample (instrument);
    // A failing save followed by a succeeding one on the same instrument shows that success clears
    // the earlier reason.
    EXPECT_FALSE (instrument.ConvertInstrument (""));
    EXPECT_TRUE (instrument.ConvertInstrument (pathOf (folder.file ("ok.kci")).c_str()));
    EXPECT_EQ (instrument.lastError, "");
}

TEST (InstrumentFileErrors, WhatTheFormatCannotHoldIsRefusedBeforeAnythingIsWritten)
{
    TestAudioFiles::TempFolder folder;
    const auto file = folder.file ("i.kci");
    const auto path = pathOf (file);
    const struct
    {
        const char* what;
        // The lambdas capture nothing, so they convert to this plain function pointer.
        void (*damage) (CInstrument&);
        std::string reason;
    } cases[] = {
        { "a stream longer than the format allows",
          [] (CInstrument& i) { i.wavePool.ReplyWaveData (0)->compressedBits = CWaveData::kMaxStreamBits + 8; },
          "sample 1 (\"kick\") is too long for the file format" },
        { "samples at two rates", [] (CInstrument& i) {
              i.wavePool.AddWaveData (makeWave (makeStream (10, 3), 1, 48000, "other"));
              // A second wave at 48000 Hz, placed in a layer, gives the pool two rates; the
              // message lists 48000 first.
              i.loadWave (1, 0, 0, 1, 0);
          },
          "the samples are not all at one rate (48000 Hz and 44100 Hz)" },
        { "samples at 0 Hz", [] (CInstrument& i) { i.wavePool.ReplyWaveData (0)->sampleRate = 0; },
          "the samples are at 0 Hz, which is not an audio rate (1000 to 768000 Hz)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        CInstrument instrument (44100);
        fillOneSample (instrument);
        c.damage (instrument);
        EXPECT_FALSE (instrument.ConvertInstrument (path.c_str()));
        EXPECT_EQ (instrument.lastError, "Cannot save \"" + path + "\": " + c.reason + ".");
        // Both counts must be zero: no visible file, and no hidden one either, so no temporary
        // file was created.
        EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 0);
        EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
    }
}

#if defined(__unix__) || defined(__APPLE__)
TEST (InstrumentFileErrors, AFolderThatMayNotBeWrittenSaysSo)
{
    TestAudioFiles::TempFolder folder;
    const auto locked = folder.file ("locked");
    ASSERT_TRUE (locked.createDirectory());
    // Read and execute only, so a user other than the owner cannot create a file inside. Mode 0755
    // is restored afterwards so the folder can be cleaned up.
    ASSERT_EQ (::chmod (pathOf (locked).c_str(), 0555), 0);
    const auto path = pathOf (locked.getChildFile ("i.kci"));
    const auto expected = "Cannot save \"" + path + "\": the folder \"" + pathOf (locked) + "\" is not writable.";
    const int result = OtherUser::run ([&] {
        CInstrument instrument (44100);
        fillOneSample (instrument);
        return ! instrument.ConvertInstrument (path.c_str()) && instrument.lastError == expected;
    });
    ::chmod (pathOf (locked).c_str(), 0755);
    if (result == OtherUser::kUnavailable)
        GTEST_SKIP() << "no other user to run as";
    EXPECT_EQ (result, OtherUser::kPassed);
}
#endif

#if defined(__linux__)
TEST (InstrumentFileErrors, AFullDiskSaysSoAndKeepsTheOldFile)
{
    // A 64 kB file system of its own, mounted in a private namespace of a child process,
    // so the mount goes away with the child whatever happens.
    TestAudioFiles::TempFolder folder;
    const auto mountPoint = folder.file ("small");
    ASSERT_TRUE (mountPoint.createDirectory());
    const auto target = mountPoint.getChildFile ("i.kci");
    // The lambda runs with a 64 kB file system mounted at mountPoint; its bool becomes the result
    // compared with kPassed.
    const int result = OtherUser::runWithSmallDisk (pathOf (mountPoint), 64 * 1024, [&] {
        const Bytes old { 'o', 'l', 'd' };
        if (! writeFile (target, old))
            return false;
        CInstrument instrument (44100);
        // About 180 kB of samples: more than the disk holds.
        for (uint32_t i = 0; i < 3; ++i)
        {
            instrument.wavePool.AddWaveData (makeWave (makeStream (20000, 24, i), 1, 44100, "big"));
            instrument.loadWave (i, 0, 0, i, 0);
        }
        // Besides the reason, the old three bytes must remain and mountPoint must hold a single
        // file, so no partial temporary is left behind.
        return ! instrument.ConvertInstrument (pathOf (target).c_str())
               && instrument.lastError == "Cannot save \"" + pathOf (target) + "\": the disk is full."
               && readFile (target) == old && mountPoint.getNumberOfChildFiles (juce::File::findFiles, "*") == 1;
    });
    if (result == OtherUser::kUnavailable)
        GTEST_SKIP() << "no private mount possible (needs root)";
    EXPECT_EQ (result, OtherUser::kPassed);
}
#endif

TEST (InstrumentFileErrors, ACancelledSaveOrLoadKeepsWhatWasThere)
{
    TestAudioFiles::TempFolder folder;
    const auto file = folder.file ("kept.kci");
    ASSERT_TRUE (file.replaceWithText ("the old file"));

    CInstrument model (44100);
    // Two articulations give the save something to write, and cancel is already set when the save
    // starts.
    model.articulations.resize (2);
    std::atomic<bool> cancel { true };
    model.cancelRequested = &cancel;
    EXPECT_FALSE (model.ConvertInstrument (file.getFullPathName().toRawUTF8()));
    EXPECT_EQ (model.lastError, CInstrument::kCancelledText);
    EXPECT_EQ (file.loadFileAsString(), "the old file");
    // Visible entries plus dot-prefixed files must total 1: only kept.kci, with no leftover
    // temporary.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*")
                   + folder.get().getNumberOfChildFiles (juce::File::findFiles, ".*"),
               1)
        << "no temporary is left";

    // With cancel cleared the save goes through. A new instrument then loads it with cancel set,
    // which must fail with the cancel text and build no articulations.
    cancel = false;
    ASSERT_TRUE (model.ConvertInstrument (file.getFullPathName().toRawUTF8())) << model.lastError;
    CInstrument loaded (44100);
    cancel = true;
    loaded.cancelRequested = &cancel;
    EXPECT_FALSE (loaded.LoadCompressedInstrument (file.getFullPathName().toRawUTF8()));
    EXPECT_EQ (loaded.lastError, CInstrument::kCancelledText);
    EXPECT_TRUE (loaded.articulations.empty());
}
