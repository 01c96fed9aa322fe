#include "LibgigBanks.h"
#include "Sf2Fixture.h"
#include "ToolTestSupport.h"

#include <cstdlib>
#include <functional>

// Small banks of every kind, the seeds of the bank import fuzzer: each must import. The
// fuzzer's first byte picks the extension (0 .sf2, 1 .dls, 2 .gig). With KORV_FUZZ_SEED_DIR
// set, the inputs are also written there, e.g.
//   KORV_FUZZ_SEED_DIR=$PWD/fuzz/seeds-fuzz_bank_import kcitool_tests --gtest_filter='BankFuzzSeeds*'
TEST_F (ToolTest, BankFuzzSeedsImport)
{
    const auto sf2 = [] (const Sf2Fixture& bank) {
        return [bank] (const std::string& file) {
            const auto bytes = bank.bytes();
            return juce::File (file).replaceWithData (bytes.data(), bytes.size());
        };
    };
    Sf2Fixture wide;
    wide.wide = true;
    wide.samples = { { "Wide", Sf2Fixture::ramp (40, 40000, 0x57), 48000, 1, 0 } };
    wide.instruments = { { "Wide", { { 0, {} } } } };
    wide.presets = { { "Wide", 0, 0, { { 0, {} } } } };
    const struct
    {
        const char* name;
        uint8_t selector;
        std::function<bool (const std::string&)> write;
    } seeds[] = {
        { "sf2-mono-stereo-two-banks", 0, sf2 (Sf2Fixture::twoPresets (60)) },
        { "sf2-24-bit", 0, sf2 (wide) },
        { "dls-layers-stereo", 1, [] (const std::string& file) { return LibgigBanks::writeDls (file, 50); } },
        { "gig-velocity-round-robin", 2, [] (const std::string& file) { return LibgigBanks::writeGig (file, 50); } },
        { "dls-articulations", 1,
          [] (const std::string& file) {
              return LibgigBanks::writeDls (file, 50)
                     && LibgigBanks::addArticulation (file, 0, -1, { LibgigBanks::release (0.5) })
                     && LibgigBanks::addArticulation (file, 0, 1, { LibgigBanks::release (2.0) }, true);
          } },
    };
    const char* extensions[] = { ".sf2", ".dls", ".gig" };
    const char* seedDir = std::getenv ("KORV_FUZZ_SEED_DIR");
    for (const auto& seed : seeds)
    {
        SCOPED_TRACE (seed.name);
        const std::string name = std::string (seed.name) + extensions[seed.selector];
        ASSERT_TRUE (seed.write (path (name)));
        EXPECT_EQ (run ({ "import", name, "-o", std::string (seed.name) + "-out" }), 0) << err;
        juce::MemoryBlock bytes;
        ASSERT_TRUE (temp.file (name).loadFileAsData (bytes));
        // Within the fuzzer's longest input (libgig writes a GIG of a few samples in about 50 kB).
        EXPECT_LT (bytes.getSize(), 65536u);
        if (seedDir != nullptr)
        {
            juce::MemoryBlock input (&seed.selector, 1);
            input.append (bytes.getData(), bytes.getSize());
            ASSERT_TRUE (juce::File (seedDir).getChildFile (seed.name).replaceWithData (input.getData(), input.getSize()));
        }
    }
}
