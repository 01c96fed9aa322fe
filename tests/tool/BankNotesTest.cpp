/*
 * Imports a SoundFont bank whose first sample is set to 22050 Hz, then gathers each stderr line
 * that tells an instrument's rate. It checks that there are three such lines and that each names
 * the preset it concerns, in the order shown.
 */
#include "Sf2Fixture.h"
#include "ToolTestSupport.h"

#include <sstream>

TEST_F (ToolTest, WholeBankImportNamesThePresetOfEachRateNote)
{
    // Each preset gets a rate of its own: a note that does not say whose it is tells nothing.
    auto bank = Sf2Fixture::twoPresets (3000);
    bank.samples[0].rate = 22050;
    const auto bytes = bank.bytes();
    ASSERT_TRUE (temp.file ("bank.sf2").replaceWithData (bytes.data(), bytes.size()));
    ASSERT_EQ (run ({ "import", "bank.sf2", "-o", "out", "--quiet" }), 0) << err;

    std::istringstream lines (err);
    std::vector<std::string> rateNotes;
    for (std::string line; std::getline (lines, line);)
        if (line.find ("the instrument is at") != std::string::npos)
            rateNotes.push_back (line);
    // --quiet does not silence these notes, so all three are looked for in err.
    ASSERT_EQ (rateNotes.size(), 3u) << err;
    // The first note must carry its preset's name and also the 22050 Hz given to sample 0.
    EXPECT_NE (rateNotes[0].find ("'000-012 Marimba'"), std::string::npos) << rateNotes[0];
    EXPECT_NE (rateNotes[0].find ("22050 Hz"), std::string::npos) << rateNotes[0];
    EXPECT_NE (rateNotes[1].find ("'000-048 Pad_Strings'"), std::string::npos) << rateNotes[1];
    EXPECT_NE (rateNotes[2].find ("'001-012 Marimba'"), std::string::npos) << rateNotes[2];
}
