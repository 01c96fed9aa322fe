#include "LibgigBanks.h"
#include "ToolTestSupport.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace
{
float fromWord (int64_t word)
{
    return (float) ((double) word / 2147483647.0);
}

std::vector<uint8_t> bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    const auto* p = static_cast<const uint8_t*> (block.getData());
    return { p, p + block.getSize() };
}

/** Where the data of the first chunk `id` starts. */
size_t chunkData (const std::vector<uint8_t>& file, const char* id)
{
    for (size_t i = 0; i + 8 <= file.size(); ++i)
        if (std::memcmp (file.data() + i, id, 4) == 0)
            return i + 8;
    return 0;
}

void put32 (std::vector<uint8_t>& file, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        file.at (at + (size_t) i) = (uint8_t) (value >> (8 * i));
}
} // namespace

using LibgigBankImportTest = ToolTest;

TEST_F (LibgigBankImportTest, GigVelocityZonesAreLayersAndRoundRobinZonesCells)
{
    ASSERT_TRUE (LibgigBanks::writeGig (path ("bank.gig"), 1000));
    ASSERT_EQ (run ({ "import", "bank.gig", "-o", "out" }), 0) << err;
    EXPECT_EQ (listing(), (std::vector<std::string> { "bank.gig", "out", "out/000-005 Kit.kci", "out/000-009 Bell.kci" }));

    CInstrument kit (0);
    load (path ("out/000-005 Kit.kci"), kit);
    ASSERT_EQ (kit.articulations.size(), 1u);
    auto& articulation = kit.articulations[0];
    ASSERT_EQ (articulation.layers.size(), 2u);
    EXPECT_EQ (articulation.layers[0].minVelocity, 0);
    EXPECT_EQ (articulation.layers[1].minVelocity, 64);
    const char* names[2][2] = { { "Soft 1", "Soft 2" }, { "Hard 1", "Hard 2" } };
    for (size_t layer = 0; layer < 2; ++layer)
    {
        ASSERT_EQ (articulation.layers[layer].ReplyMultyWavesCount(), 2u);
        for (size_t cell = 0; cell < 2; ++cell)
        {
            const auto index = slot (kit, 0, layer, cell);
            EXPECT_EQ (kit.wavePool.GetDisplayName (index), names[layer][cell]);
            const auto expected = LibgigBanks::values ((int) (2 * layer + cell), 1000);
            const auto values = decoded (kit, index);
            ASSERT_EQ (values.size(), expected.size());
            EXPECT_FLOAT_EQ (values[7], fromWord ((int64_t) expected[7] * 65536));
        }
    }
}

TEST_F (LibgigBankImportTest, DlsRegionsMapKeysVelocitiesGainAndStereo)
{
    ASSERT_TRUE (LibgigBanks::writeDls (path ("bank.dls"), 800));
    ASSERT_EQ (run ({ "import", "bank.dls", "-o", "out" }), 0) << err;
    EXPECT_EQ (listing().size(), 4u) << ::testing::PrintToString (listing());
    EXPECT_TRUE (temp.file ("out/000-003 Organ.kci").existsAsFile()) << ::testing::PrintToString (listing());

    CInstrument organ (0);
    load (path ("out/000-003 Organ.kci"), organ);
    ASSERT_EQ (organ.articulations.size(), 1u);
    ASSERT_EQ (organ.articulations[0].layers.size(), 2u);
    EXPECT_EQ (organ.articulations[0].layers[1].minVelocity, 64);
    EXPECT_FLOAT_EQ (organ.articulations[0].layers[1].maxVolume, (float) std::pow (10.0, -6.0 / 20.0));

    ASSERT_EQ (run ({ "import", "bank.dls", "--program", "33", "-o", "bass.kci" }), 0) << err;
    CInstrument bass (0);
    load (path ("bass.kci"), bass);
    ASSERT_EQ (bass.articulations.size(), 1u);
    EXPECT_TRUE (bass.wavePool.ReplyWaveData (slot (bass, 0, 0, 0))->IsStereo());
}

TEST_F (LibgigBankImportTest, APresetThatFailsLeavesNoneOfTheBankWritten)
{
    // The check passes it; the second instrument's four-channel sample fails its preset.
    ASSERT_TRUE (LibgigBanks::writeDls (path ("bank.dls"), 200, 4));
    EXPECT_EQ (run ({ "import", "bank.dls", "-o", "out" }), 1);
    EXPECT_NE (err.find ("'Bass' has 4 channels"), std::string::npos) << err;
    EXPECT_EQ (listing(), std::vector<std::string> { "bank.dls" });
    EXPECT_EQ (run ({ "import", "bank.dls", "--program", "3", "-o", "organ.kci" }), 0) << err;
}

TEST_F (LibgigBankImportTest, DamagedGigAndDlsBanksAreRefusedWithAReasonAndNoOutput)
{
    ASSERT_TRUE (LibgigBanks::writeGig (path ("good.gig"), 300));
    ASSERT_TRUE (LibgigBanks::writeDls (path ("good.dls"), 300));
    const auto gig = bytesOf (temp.file ("good.gig"));
    const auto dls = bytesOf (temp.file ("good.dls"));
    temp.file ("good.gig").deleteFile();
    temp.file ("good.dls").deleteFile();
    struct Case
    {
        const char* name;
        const std::vector<uint8_t>* bank;
        const char* extension;
        std::function<void (std::vector<uint8_t>&)> damage;
        const char* reason;
    };
    const Case cases[] = {
        { "truncated gig", &gig, ".gig", [] (auto& b) { b.resize (b.size() - 100); }, "past the end" },
        { "pool table count", &dls, ".dls", [] (auto& b) { put32 (b, chunkData (b, "ptbl") + 4, 0x40000000); },
          "wave pool table" },
        { "wave link out of range", &dls, ".dls", [] (auto& b) { put32 (b, chunkData (b, "wlnk") + 8, 99); },
          "outside the pool table" },
        { "dimension region count", &gig, ".gig", [] (auto& b) { put32 (b, chunkData (b, "3lnk"), 200); },
          "dimension regions" },
        { "loop count", &dls, ".dls", [] (auto& b) { put32 (b, chunkData (b, "wsmp") + 16, 0x10000000); },
          "loop table" },
        { "a DLS named .gig is still checked", &dls, ".gig", [] (auto&) {}, "dimension table" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto bytes = *c.bank;
        c.damage (bytes);
        const std::string name = std::string ("bad") + c.extension;
        ASSERT_TRUE (temp.file (name).replaceWithData (bytes.data(), bytes.size()));
        EXPECT_EQ (run ({ "import", name, "-o", "out" }), 1);
        EXPECT_NE (err.find (name), std::string::npos) << err;
        EXPECT_NE (err.find (c.reason), std::string::npos) << err;
        EXPECT_EQ (listing(), std::vector<std::string> { name });
        temp.file (name).deleteFile();
    }
}
