// The open instrument file changed by another program (cut, rewritten in place, renamed over,
// deleted) while the audition and the player both play a long sample read from it: the device
// goes on; a change the program's own handle sees is told once, naming the sample, once no
// sound holds the sample's stream in memory; and a save afterwards keeps every edit and holds
// each sample exactly as it was opened, or leaves out by name those the message named.
#include "AuditionFixture.h"
#include "OpenFileChanges.h"
#include "SampleStreamer.h"
#include "SavedInstrumentCheck.h"

using OpenFileChanges::Change;

namespace
{
/** Whole streams go as soon as nothing reads them, instead of staying within the budget. */
struct ScopedShortMemory
{
    ScopedShortMemory()
    {
        streamer.setBudget (0);
        streamer.setRecentTicks (1);
    }
    ~ScopedShortMemory()
    {
        streamer.setBudget (budget);
        streamer.setRecentTicks (CSampleStreamer::kDefaultRecentTicks);
    }
    CSampleStreamer& streamer = CSampleStreamer::instance();
    const size_t budget = streamer.ReplyBudget();
};

class OpenFileChangedWhilePlaying : public AuditionFixture, public ::testing::WithParamInterface<Change>
{
};
} // namespace

#if !JUCE_WINDOWS // Windows refuses to change a file another program holds open
TEST_P (OpenFileChangedWhilePlaying, IsToldOnceTheDeviceGoesOnAndASaveHoldsTheSamplesAsOpened)
{
    const Change change = GetParam();
    const bool samplesStay = OpenFileChanges::openedBytesStay (change);
    const ScopedShortMemory shortMemory;
    // Two seconds: most of it is read from the file while it plays. The tick is in memory whole.
    const int pad = poolSample ("Long Pad.wav", 1, 2 * 44100, cosine (220.0, 0.3f));
    const int tick = poolSample ("Tick.wav", 1, 2000, cosine (1000.0, 0.3f));
    ASSERT_GE (pad, 0);
    ASSERT_GE (tick, 0);
    main->sound().instrumentModel->wavePool.SetDisplayName ((unsigned long)pad, "Long Pad");
    main->sound().instrumentModel->wavePool.SetDisplayName ((unsigned long)tick, "Tick");
    WindowDriver::shownPanel (*main)->resizeGrid (1, 2);
    GuiTest::pump (20);
    WindowDriver::shownPanel (*main)->fillCell (0, 0, {}, pad);
    WindowDriver::shownPanel (*main)->fillCell (0, 1, {}, tick);
    const auto file = folder.file ("pad.kci");
    dialogs.files.push_back (file);
    WindowDriver::invoke (*main, CommandIds::saveInstrument);
    // What was opened, kept aside to compare the save with.
    const auto asOpened = folder.file ("as opened.kci");
    ASSERT_TRUE (file.copyFileTo (asOpened));
    dialogs.files.push_back (file);
    WindowDriver::invoke (*main, CommandIds::openInstrument);
    ASSERT_EQ (dialogs.count ("message"), 0);
    ASSERT_EQ (dialogs.count ("savechanges"), 0);
    auto& panel = *WindowDriver::shownPanel (*main);
    const int index = panel.rows[0]->cells[0]->waveIndex;
    ASSERT_GE (index, 0);
    ASSERT_TRUE (main->sound().instrumentModel->wavePool.ReplyWaveData ((unsigned long)index)->IsInFile());

    recorder->start();
    audition (index);
    // The player's program follows the shown panel a message later.
    GuiTest::pump (50);
    main->sound().player.getKeyboardState().noteOn (1, 60, 0.9f);
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return main->sound().transport.getNextReadPosition() >= 8192; }));

    panel.articulationName = "Edited";
    ASSERT_TRUE (OpenFileChanges::changeBehindTheProgram (change, file.getFullPathName().toStdString()));
    const int framesAtChange = recorder->frames();

    EXPECT_TRUE (playEndsAtTheNextTick());
    main->sound().player.getKeyboardState().noteOff (1, 60, 0.0f);
    if (!samplesStay)
    {
        ASSERT_TRUE (GuiTest::pumpUntil ([&] { return dialogs.count ("message") > 0; }));
        EXPECT_TRUE (dialogs.calls.back().message.contains ("\"Long Pad\"")) << dialogs.calls.back().message;
        EXPECT_FALSE (dialogs.calls.back().message.contains ("Tick")) << "a short sample is in memory whole";
    }
    // The device is still pulled: another half second of it after the change.
    EXPECT_TRUE (GuiTest::pumpUntil ([&] { return recorder->frames() >= framesAtChange + 44100 / 2; }));
    EXPECT_EQ (dialogs.count ("message"), samplesStay ? 0 : 1);

    const auto saved = folder.file ("saved.kci");
    dialogs.files.push_back (saved);
    WindowDriver::invoke (*main, CommandIds::saveInstrument);
    const auto said = dialogs.messages();
    if (samplesStay)
    {
        EXPECT_TRUE (said.empty()) << said.front();
    }
    else
    {
        ASSERT_EQ (said.size(), 3u) << "the change, then one before the save and one after it";
        EXPECT_TRUE (said[1].contains ("leaves out") && said[1].contains ("\"Long Pad\"")) << said[1];
        EXPECT_TRUE (said[2].contains ("saved without") && said[2].contains ("\"Long Pad\"")) << said[2];
    }

    // Every sample saved is exactly the one opened; the edit is kept.
    const std::vector<std::string> leftOut =
        samplesStay ? std::vector<std::string>() : std::vector<std::string>{"Long Pad"};
    EXPECT_EQ (SavedInstrumentCheck::slotNames (asOpened, saved, 44100, "Edited", leftOut),
               (std::vector<std::string>{samplesStay ? "Long Pad" : "", "Tick"}));
}

INSTANTIATE_TEST_SUITE_P (Changes, OpenFileChangedWhilePlaying,
                          ::testing::Values (Change::cutShort, Change::cutToZero, Change::rewrittenInPlace,
                                             Change::renamedOver, Change::deleted),
                          [] (const auto& info)
                          {
                              auto name = juce::String (OpenFileChanges::nameOf (info.param)).removeCharacters (" ");
                              return name.toStdString();
                          });
#endif
