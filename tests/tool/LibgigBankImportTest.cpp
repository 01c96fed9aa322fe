#include "LibgigBanks.h"
#include "ToolTestSupport.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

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
    // Shown as the bank names them, not as their files are named.
    const char* names[2][2] = { { "Soft 1", "Soft 2" }, { "Hard F#1", "Hard F#2" } };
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
    EXPECT_EQ (organ.wavePool.GetDisplayName (slot (organ, 0, 1, 0)), "Organ loud #2");

    ASSERT_EQ (run ({ "import", "bank.dls", "--program", "33", "-o", "bass.kci" }), 0) << err;
    CInstrument bass (0);
    load (path ("bass.kci"), bass);
    ASSERT_EQ (bass.articulations.size(), 1u);
    EXPECT_TRUE (bass.wavePool.ReplyWaveData (slot (bass, 0, 0, 0))->IsStereo());
}

TEST_F (LibgigBankImportTest, DlsReleaseTimesComeFromTheRegionElseTheInstrumentElseNone)
{
    using LibgigBanks::Connection;
    using LibgigBanks::release;
    const Connection attack { 0, 0, 0x0206, 0, 0 };
    const Connection velocityToRelease { 0x0002, 0, 0x0209, 0, release (4.0).scale };
    const Connection zero { 0, 0, 0x0209, 0, std::numeric_limits<int32_t>::min() };
    const Connection longest { 0, 0, 0x0209, 0, std::numeric_limits<int32_t>::max() };
    struct Articulation
    {
        int region; // -1: the instrument's
        std::vector<Connection> connections;
        bool level2 = false;
    };
    struct Case
    {
        const char* name;
        std::vector<Articulation> organ; // regions: 0 soft (velocities 0-63), 1 loud (64-127)
        float soft, loud;
        const char* note;
    };
    const Case cases[] = {
        { "no articulation: DLS's default, none", {}, 0.0f, 0.0f, nullptr },
        { "the instrument's", { { -1, { release (0.5) } } }, 0.5f, 0.5f, nullptr },
        { "a region's over its instrument's", { { -1, { release (0.5) } }, { 1, { release (2.0) } } }, 0.5f, 2.0f, nullptr },
        { "a region's articulation without a release replaces the instrument's",
          { { -1, { release (0.5) } }, { 0, { attack } } }, 0.0f, 0.5f, nullptr },
        { "level 2", { { 0, { attack, release (0.25) }, true } }, 0.25f, 0.0f, nullptr },
        { "level 2 over level 1", { { -1, { release (0.5) } }, { -1, { release (0.25) }, true } }, 0.25f, 0.25f, nullptr },
        { "only a constant connection is the time", { { -1, { velocityToRelease } } }, 0.0f, 0.0f, nullptr },
        { "the last connection counts", { { -1, { release (1.0), release (3.0) } } }, 3.0f, 3.0f, nullptr },
        { "the smallest scale is zero time", { { -1, { zero } } }, 0.0f, 0.0f, nullptr },
        { "an absurd time is cut and told", { { -1, { longest } } }, 60.0f, 60.0f, "release times longer than 60 s" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (LibgigBanks::writeDls (path ("bank.dls"), 100));
        for (const auto& articulation : c.organ)
            ASSERT_TRUE (LibgigBanks::addArticulation (path ("bank.dls"), 0, articulation.region,
                                                       articulation.connections, articulation.level2));
        ASSERT_EQ (run ({ "import", "bank.dls", "--program", "3", "-o", "organ.kci" }), 0) << err;
        EXPECT_EQ (c.note != nullptr && err.find (c.note) != std::string::npos, c.note != nullptr) << err;

        CInstrument organ (0);
        load (path ("organ.kci"), organ);
        ASSERT_EQ (organ.articulations.size(), 1u);
        auto& articulation = organ.articulations[0];
        ASSERT_EQ (articulation.layers.size(), 2u);
        const float expected[] = { c.soft, c.loud };
        for (size_t layer = 0; layer < 2; ++layer)
        {
            EXPECT_NEAR (articulation.layers[layer].minReleaseTime, expected[layer], 1e-4f) << layer;
            EXPECT_NEAR (articulation.layers[layer].maxReleaseTime, expected[layer], 1e-4f) << layer;
        }
        // The articulation's own times are its top layer's, as for every other source.
        EXPECT_NEAR (articulation.ReplyMinReleaseTime(), c.loud, 1e-4f);
        EXPECT_NEAR (articulation.ReplyMaxReleaseTime(), c.loud, 1e-4f);
        temp.file ("bank.dls").deleteFile();
        temp.file ("organ.kci").deleteFile();
    }
}

TEST_F (LibgigBankImportTest, GigReleaseTimesComeFromEachDimensionRegionAndAreBounded)
{
    const struct
    {
        double bell;
        float expected;
        bool told;
    } cases[] = { { 2.0, 2.0f, false }, { 1.0e6, 60.0f, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bell);
        ASSERT_TRUE (LibgigBanks::writeGig (path ("bank.gig"), 100, c.bell));
        ASSERT_EQ (run ({ "import", "bank.gig", "-o", "out", "--force" }), 0) << err;
        EXPECT_EQ (err.find ("release times longer than 60 s") != std::string::npos, c.told) << err;

        // GIG stores the times on a logarithmic scale: a little off what was written.
        CInstrument kit (0), bell (0);
        load (path ("out/000-005 Kit.kci"), kit);
        load (path ("out/000-009 Bell.kci"), bell);
        ASSERT_EQ (kit.articulations.size(), 1u);
        ASSERT_EQ (kit.articulations[0].layers.size(), 2u);
        EXPECT_NEAR (kit.articulations[0].layers[0].minReleaseTime, 1.5f, 0.01f);
        EXPECT_NEAR (kit.articulations[0].layers[1].maxReleaseTime, 0.25f, 0.01f);
        ASSERT_EQ (bell.articulations.size(), 1u);
        EXPECT_NEAR (bell.articulations[0].ReplyMinReleaseTime(), c.expected, 0.01f * c.expected);
    }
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
    ASSERT_TRUE (LibgigBanks::addArticulation (path ("good.dls"), 0, 1, { LibgigBanks::release (1.0) }));
    const auto articulated = bytesOf (temp.file ("good.dls"));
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
        { "connection count", &articulated, ".dls", [] (auto& b) { put32 (b, chunkData (b, "art1") + 4, 2); },
          "articulation table" },
        { "articulation header", &articulated, ".dls", [] (auto& b) { put32 (b, chunkData (b, "art1"), 40); },
          "articulation table" },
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
