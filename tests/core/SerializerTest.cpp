#include "InstrumentFileTestRecords.h"
#include "TestAudioFiles.h"
#include "instrument_serializer.h"

#include <gtest/gtest.h>

#include <functional>

using namespace KciTest;

namespace
{
using Put = std::function<void (CInstrumentSerializer&)>;

Bytes writtenBy (const Put& put)
{
    TestAudioFiles::TempFolder folder;
    const auto file = folder.file ("out.kci");
    CInstrumentSerializer serializer;
    EXPECT_TRUE (serializer.openWriteFile (pathOf (file).c_str()));
    put (serializer);
    EXPECT_TRUE (serializer.closeFile());
    return readFile (file);
}

std::string hex (const Bytes& bytes)
{
    std::string text;
    for (auto b : bytes)
        text += juce::String::toHexString ((int) b).paddedLeft ('0', 2).toUpperCase().toStdString() + " ";
    return text;
}
} // namespace

TEST (Serializer, WritesEachRecordFormLittleEndian)
{
    const unsigned char stream[] = { 0xAA, 0xBB, 0xCC, 0xDD };
    struct Case
    {
        const char* what;
        Put put;
        Bytes expected;
    };
    const Case cases[] = {
        { "putLong 44100", [] (auto& s) { s.putLong (44100); }, { 0x44, 0xAC, 0x00, 0x00 } },
        { "putFloat 1.0", [] (auto& s) { s.putFloat (1.0f); }, { 0x00, 0x00, 0x80, 0x3F } },
        { "putFloat 0.1", [] (auto& s) { s.putFloat (0.1f); }, { 0xCD, 0xCC, 0xCC, 0x3D } },
        { "putByte", [] (auto& s) { s.putByte (0xFE); }, { 0xFE } },
        { "string record Snare",
          [] (auto& s) { s.putStringRecord (eTagArticulationName, "Snare"); },
          { 0x08, 0, 0, 0, 0x05, 0, 0, 0, 0x53, 0x6E, 0x61, 0x72, 0x65 } },
        { "empty string record", [] (auto& s) { s.putStringRecord (eTagArticulationName, ""); },
          { 0x08, 0, 0, 0, 0, 0, 0, 0 } },
        { "marker",
          [] (auto& s) {
              s.putTag (eTagLayerEnd);
              s.putDataLen (0);
          },
          { 0x12, 0, 0, 0, 0, 0, 0, 0 } },
        { "version record", [] (auto& s) { s.putVersion (4); }, { 1, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0 } },
        { "vendor record", [] (auto& s) { s.putVendor (eVendorKorvane); }, { 21, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0 } },
        { "negative long record", [] (auto& s) { s.putLongRecord (eTagLayerVelocity, -1); },
          { 12, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF } },
        { "float record", [] (auto& s) { s.putFloatRecord (eTagArticulationMinReleaseTime, 0.1f); },
          { 9, 0, 0, 0, 4, 0, 0, 0, 0xCD, 0xCC, 0xCC, 0x3D } },
        // 16 bits: length 16 / 8 + 4 + 10 = 16, and 16 / 8 + 1 = 3 stream bytes.
        { "wave record of 16 bits with a 4-byte name",
          [&] (auto& s) { s.putCompressedWaveRecord (eTagCompressedWave, 2, stream, 16, 7, "Kick"); },
          { 5, 0, 0, 0, 16, 0, 0, 0, 2, 16, 0, 0, 0, 7, 0, 0, 0, 0xAA, 0xBB, 0xCC, 'K', 'i', 'c', 'k' } },
        { "wave record is tag 5 whatever tag it is given",
          [&] (auto& s) { s.putCompressedWaveRecord (eTagLayerWaveIdx, 1, stream, 9, 1, ""); },
          { 5, 0, 0, 0, 11, 0, 0, 0, 1, 9, 0, 0, 0, 1, 0, 0, 0, 0xAA, 0xBB } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (hex (writtenBy (c.put)), hex (c.expected));
    }
}

TEST (Serializer, HeaderIsExactlySixtyFourBytes)
{
    char header[64] = {};
    std::memcpy (header, kHeaderText, 29);
    header[63] = 'x';
    const auto bytes = writtenBy ([&] (auto& s) { s.putHeader (header); });
    ASSERT_EQ (bytes.size(), 64u);
    EXPECT_EQ (std::string (bytes.begin(), bytes.begin() + 29), kHeaderText);
    EXPECT_EQ (bytes[29], 0);
    EXPECT_EQ (bytes[63], 'x');
}

TEST (Serializer, WritesNothingWithoutAnOpenFile)
{
    CInstrumentSerializer serializer;
    EXPECT_FALSE (serializer.openWriteFile (""));
    EXPECT_FALSE (serializer.openWriteFile (nullptr));
    serializer.putLong (1);
    serializer.putStringRecord (eTagArticulationName, "x");
    EXPECT_FALSE (serializer.writeOk());
    EXPECT_EQ (serializer.getLong(), 0u);
    EXPECT_EQ (serializer.getByte(), 0);
    EXPECT_TRUE (serializer.isEndOfFile());
    EXPECT_EQ (serializer.bytesRemaining(), 0u);
    EXPECT_TRUE (serializer.closeFile());
}

TEST (Serializer, TargetAppearsOnlyWhenClosedAndASecondCloseDoesNothing)
{
    TestAudioFiles::TempFolder folder;
    const auto file = folder.file ("a.kci");
    CInstrumentSerializer serializer;
    ASSERT_TRUE (serializer.openWriteFile (pathOf (file).c_str()));
    serializer.putLong (7);
    EXPECT_TRUE (serializer.writeOk());
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (serializer.closeFile());
    EXPECT_EQ (readFile (file), (Bytes { 7, 0, 0, 0 }));

    EXPECT_TRUE (serializer.closeFile());
    EXPECT_EQ (readFile (file), (Bytes { 7, 0, 0, 0 }));
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST (Serializer, AnAbandonedWriteLeavesTheOldFileAndNoTemporaryFile)
{
    TestAudioFiles::TempFolder folder;
    const auto file = folder.file ("a.kci");
    ASSERT_TRUE (writeFile (file, { 1, 2, 3 }));
    {
        CInstrumentSerializer serializer;
        ASSERT_TRUE (serializer.openWriteFile (pathOf (file).c_str()));
        serializer.putLong (99);
        // Opening a second file abandons the first write as well.
        ASSERT_TRUE (serializer.openWriteFile (pathOf (folder.file ("b.kci")).c_str()));
        serializer.putLong (98);
    }
    EXPECT_EQ (readFile (file), (Bytes { 1, 2, 3 }));
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

//==============================================================================
/** Reading works alike on a file and on a block of memory. */
class SerializerReading : public testing::TestWithParam<bool>
{
protected:
    CInstrumentSerializer serializer;
    TestAudioFiles::TempFolder folder;
    Bytes bytes;

    void open (const Bytes& content)
    {
        bytes = content;
        if (GetParam())
        {
            const auto file = folder.file ("in.kci");
            ASSERT_TRUE (writeFile (file, bytes));
            ASSERT_TRUE (serializer.openReadFile (pathOf (file).c_str()));
        }
        else
        {
            ASSERT_TRUE (serializer.openReadMemory (bytes.data(), bytes.size()));
        }
        EXPECT_FALSE (serializer.isEndOfFile());
        EXPECT_EQ (serializer.bytesRemaining(), bytes.size());
    }
};

TEST_P (SerializerReading, ReadsLongsFloatsAndBytes)
{
    open (Writer().u32 (44100).f32 (0.1f).u8 (0x7F).u32 (0xFFFFFFFFu).bytes);
    EXPECT_EQ (serializer.getLong(), 44100u);
    EXPECT_EQ (serializer.getFloat(), 0.1f);
    EXPECT_EQ (serializer.getByte(), 0x7F);
    EXPECT_EQ (serializer.getDataLen(), 4294967295u);
    // Exactly at the end is not past it.
    EXPECT_FALSE (serializer.isEndOfFile());
    EXPECT_EQ (serializer.bytesRemaining(), 0u);
    // A long at the very end reads 0 and sets the flag.
    EXPECT_EQ (serializer.getLong(), 0u);
    EXPECT_TRUE (serializer.isEndOfFile());
    serializer.closeFile();
}

TEST_P (SerializerReading, ALongRunningPastTheEndIsCompletedWithZeros)
{
    open ({ 0x01, 0x02 });
    EXPECT_EQ (serializer.getLong(), 0x0201u);
    EXPECT_TRUE (serializer.isEndOfFile());
}

TEST_P (SerializerReading, BlockReadPastTheEndLeavesTheRestOfTheBuffer)
{
    open ({ 1, 2, 3 });
    unsigned char buffer[5];
    std::memset (buffer, 0xEE, sizeof (buffer));
    serializer.getN_Bytes (buffer, 5);
    EXPECT_EQ (Bytes (buffer, buffer + 5), (Bytes { 1, 2, 3, 0xEE, 0xEE }));
    EXPECT_TRUE (serializer.isEndOfFile());
}

TEST_P (SerializerReading, VersionAndVendorTellAnotherTagAndConsumeOnlyIt)
{
    open (Writer().marker (eTagInstrumentStart).longRecord (eTagVersion, 4).u32 (eTagVersion)
              .longRecord (eTagVendor, 0).longRecord (eTagVendor, 0xFFFFFFFFu).bytes);
    // Tag 2 where the version should be: 0, and only the tag is consumed.
    EXPECT_EQ (serializer.getVersion(), 0u);
    EXPECT_EQ (serializer.bytesRemaining(), bytes.size() - 4);
    serializer.getDataLen();
    EXPECT_EQ (serializer.getVersion(), 4u);
    // Tag 1 where the vendor should be: -1, and only the tag is consumed.
    EXPECT_EQ (serializer.getVendor(), -1);
    EXPECT_EQ (serializer.getVendor(), 0);
    // The value 4294967295 reads as -1 on every platform.
    EXPECT_EQ (serializer.getVendor(), -1);
    EXPECT_FALSE (serializer.isEndOfFile());
}

TEST_P (SerializerReading, HeaderAndLargeBlocksComeBackByteForByte)
{
    // Larger than the file reader's buffer, so a block goes straight into its destination.
    Bytes content (300000);
    juce::Random random (42);
    for (auto& b : content)
        b = (uint8_t) random.nextInt (256);
    open (content);

    char header[64];
    serializer.getHeader (header);
    EXPECT_EQ (std::memcmp (header, content.data(), 64), 0);
    Bytes block (200000);
    serializer.getN_Bytes (block.data(), (unsigned long) block.size());
    EXPECT_TRUE (std::equal (block.begin(), block.end(), content.begin() + 64));
    EXPECT_EQ (serializer.getByte(), content[200064]);
    Bytes rest (content.size() - 200065);
    serializer.getN_BytesNoCrypt (rest.data(), (unsigned long) rest.size());
    EXPECT_TRUE (std::equal (rest.begin(), rest.end(), content.begin() + 200065));
    EXPECT_FALSE (serializer.isEndOfFile());
    EXPECT_EQ (serializer.bytesRemaining(), 0u);
}

INSTANTIATE_TEST_SUITE_P (FileAndMemory, SerializerReading, testing::Values (true, false),
                          [] (const auto& info) { return info.param ? "File" : "Memory"; });

TEST (Serializer, OpeningForReadFailsForMissingFilesAndFolders)
{
    TestAudioFiles::TempFolder folder;
    CInstrumentSerializer serializer;
    EXPECT_FALSE (serializer.openReadFile (""));
    EXPECT_FALSE (serializer.openReadFile (pathOf (folder.file ("missing.kci")).c_str()));
    EXPECT_FALSE (serializer.openReadFile (pathOf (folder.get()).c_str()));
    EXPECT_TRUE (serializer.isEndOfFile());
    EXPECT_TRUE (serializer.openReadMemory (nullptr, 0));
    EXPECT_EQ (serializer.getLong(), 0u);
    EXPECT_TRUE (serializer.isEndOfFile());
}
