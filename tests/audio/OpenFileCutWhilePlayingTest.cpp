// The open instrument file cut short by another program while the audition and the player both
// play a long sample read from it: the device goes on, and once no sound holds the sample's
// stream in memory, the window says once that it can no longer be read.
#include "AuditionFixture.h"
#include "SampleStreamer.h"

#include <unistd.h>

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
} // namespace

#if !JUCE_WINDOWS // Windows refuses to shorten a file another program holds open
TEST_F (AuditionFixture, TheOpenFileCutWhileItsSampleSoundsIsToldAndTheDeviceGoesOn)
{
    const ScopedShortMemory shortMemory;
    // Two seconds: most of it is read from the file while it plays.
    const int pooled = poolSample ("Long Pad.wav", 1, 2 * 44100, cosine (220.0, 0.3f));
    ASSERT_GE (pooled, 0);
    main->sound().instrumentModel->wavePool.SetDisplayName ((unsigned long)pooled, "Long Pad");
    WindowDriver::shownPanel (*main)->fillCell (0, 0, {}, pooled);
    const auto file = folder.file ("pad.kci");
    dialogs.files.push_back (file);
    WindowDriver::invoke (*main, CommandIds::saveInstrument);
    dialogs.files.push_back (file);
    WindowDriver::invoke (*main, CommandIds::openInstrument);
    ASSERT_EQ (dialogs.count ("message"), 0);
    ASSERT_EQ (dialogs.count ("savechanges"), 0);
    const int index = WindowDriver::shownPanel (*main)->rows[0]->cells[0]->waveIndex;
    ASSERT_GE (index, 0);
    ASSERT_TRUE (main->sound().instrumentModel->wavePool.ReplyWaveData ((unsigned long)index)->IsInFile());

    recorder->start();
    audition (index);
    // The player's program follows the shown panel a message later.
    GuiTest::pump (50);
    main->sound().player.getKeyboardState().noteOn (1, 60, 0.9f);
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return main->sound().transport.getNextReadPosition() >= 8192; }));

    ASSERT_EQ (truncate (file.getFullPathName().toRawUTF8(), 100), 0);
    const int framesAtCut = recorder->frames();

    EXPECT_TRUE (playEndsAtTheNextTick());
    main->sound().player.getKeyboardState().noteOff (1, 60, 0.0f);
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return dialogs.count ("message") > 0; }));
    EXPECT_TRUE (dialogs.calls.back().message.contains ("\"Long Pad\"")) << dialogs.calls.back().message;
    // The device is still pulled: another half second of it after the cut.
    EXPECT_TRUE (GuiTest::pumpUntil ([&] { return recorder->frames() >= framesAtCut + 44100 / 2; }));
    EXPECT_EQ (dialogs.count ("message"), 1);
}
#endif
