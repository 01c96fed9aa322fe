// Clicking a grid cell: the audition through the main window's player, its velocity
// factor, and the flash.
#include "Articulation.h"
#include "CCompressedAudioSource.h"
#include "FileBrowser.h"
#include "GuiTestHelpers.h"
#include "Instrument.h"
#include "SampleCell.h"
#include "ScriptedDialogs.h"
#include "TestAudioFiles.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>

namespace
{
/** A main window whose first panel has the default grid (4 rows of 1 cell, velocities
    93, 62, 31, 0) and a two-second sample in the cells of rows 0 and 2. */
struct AuditionHost
{
    AuditionHost()
    {
        auto& p = panel();
        const double rate = main.sound().instrumentModel->wavePool.sampleRate > 0
                                ? main.sound().instrumentModel->wavePool.sampleRate
                                : 44100;
        // Long enough that a running audio device cannot finish it during the test.
        const auto file = folder.file ("tone.wav");
        EXPECT_TRUE (TestAudioFiles::write (file, "wav", rate, 1, 16, (int) rate * 2, TestAudioFiles::sine (220.0, rate)));
        for (int slot : { 0, 2 })
            cell (slot).itemDropped ({file.getFullPathName().quoted(), &WindowDriver::files (main), {5, 5}});
        EXPECT_TRUE (WindowDriver::waitForDrops (main));
        EXPECT_EQ (p.numColumns, 1);
    }

    Articulation& panel() { return *main.articulationPanels().stack().panels[0]; }
    SampleCell& cell (int slot) { return *panel().rows[slot]->cells[0]; }

    ScriptedDialogs dialogs;
    MainComponent main;
    TestAudioFiles::TempFolder folder;
};
} // namespace

TEST (SampleCellAudition, ClickPlaysThroughThePlayerAtTheRowsVelocityFactor)
{
    struct Case
    {
        const char* name;
        int slot;
        bool useVelocity;
        int boxAbove; // -1: no row above, factor 1.0
    };
    const Case cases[] = {
        { "use velocity: the box of the row above / 127", 2, true, 1 },
        { "use velocity on the top row: 1.0", 0, true, -1 },
        { "velocity off: 1.0", 2, false, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AuditionHost host;
        auto& panel = host.panel();
        auto& main = host.main;
        ASSERT_NE (host.cell (c.slot).waveIndex, -1);
        ASSERT_EQ (panel.velocityBoxes.size(), 4);
        ASSERT_EQ (panel.velocityBoxes[1]->value, 62.0f);
        panel.playOnClickToggle->setToggleState (true, juce::dontSendNotification);
        panel.useVelocityToggle->setToggleState (c.useVelocity, juce::dontSendNotification);
        WindowDriver::volume (main).setValue (1.0, juce::sendNotificationSync);
        host.dialogs.calls.clear(); // the start-up's own messages

        GuiTest::click (host.cell (c.slot), { 30.0f, 20.0f });

        const float expected = c.boxAbove < 0 ? 1.0f : panel.velocityBoxes[c.boxAbove]->value / 127.0f;
        EXPECT_FLOAT_EQ (panel.velocityFactor, expected);
        EXPECT_FLOAT_EQ (main.sound().transport.getGain(), expected);

        auto* source = dynamic_cast<CCompressedAudioSource*> (main.sound().auditionSource.get());
        ASSERT_NE (source, nullptr);
        EXPECT_EQ (&source->wave,
                   main.sound().instrumentModel->wavePool.ReplyWaveData ((unsigned long)host.cell (c.slot).waveIndex));
        EXPECT_TRUE (WindowDriver::button (main, "play").getToggleState());
        EXPECT_EQ (WindowDriver::button (main, "play").getButtonText(), "PLAYING");
        EXPECT_EQ (host.cell (c.slot).flashCountdown, SampleCell::kFlashTicks);
        EXPECT_EQ (host.dialogs.calls.size(), 0u); // no zero-velocity warning

        // A second click starts a new source from the beginning. The first is taken off the
        // threads that read it and marked as played to its end: a source used again would
        // keep that mark and play silence; a new one starts unplayed. (Its address proves
        // nothing: the allocator hands the freed block straight to the next source.)
        main.sound().transport.setSource (nullptr);
        source->finished = true;
        GuiTest::click (host.cell (c.slot), { 30.0f, 20.0f });
        auto* second = dynamic_cast<CCompressedAudioSource*> (main.sound().auditionSource.get());
        ASSERT_NE (second, nullptr);
        EXPECT_LT (main.sound().transport.getCurrentPosition(), 1.0);
        EXPECT_TRUE (WindowDriver::button (main, "play").getToggleState());
        main.sound().transport.setSource (nullptr); // no thread reads it now: its state can be looked at
        EXPECT_FALSE (second->finished) << "the second click played the first, finished source again";
        EXPECT_EQ (&second->wave,
                   main.sound().instrumentModel->wavePool.ReplyWaveData ((unsigned long)host.cell (c.slot).waveIndex));
    }
}

TEST (SampleCellAudition, EmptyCellFlashesAndPlaysNothing)
{
    AuditionHost host;
    host.panel().playOnClickToggle->setToggleState (true, juce::dontSendNotification);
    auto& empty = host.cell (1);
    ASSERT_EQ (empty.waveIndex, -1);

    GuiTest::click (empty, { 30.0f, 20.0f });

    EXPECT_EQ (host.main.sound().auditionSource.get(), nullptr);
    EXPECT_FALSE (WindowDriver::button (host.main, "play").getToggleState());
    EXPECT_EQ (empty.flashCountdown, SampleCell::kFlashTicks);
}

TEST (SampleCellAudition, WithoutPlayOnClickAClickOnlyFlashesForAboutAQuarterSecond)
{
    AuditionHost host;
    host.panel().playOnClickToggle->setToggleState (false, juce::dontSendNotification);
    host.panel().useVelocityToggle->setToggleState (true, juce::dontSendNotification);
    auto& filled = host.cell (2);
    ASSERT_NE (filled.waveIndex, -1);
    GuiTest::pumpUntil ([&] { return filled.flashCountdown == 0; });
    // An idle cell costs no timer; a grid of thousands of cells stays quiet.
    EXPECT_FALSE (filled.isTimerRunning());

    GuiTest::click (filled, { 30.0f, 20.0f });
    EXPECT_EQ (filled.flashCountdown, SampleCell::kFlashTicks);
    EXPECT_EQ (host.main.sound().auditionSource.get(), nullptr);
    EXPECT_FALSE (WindowDriver::button (host.main, "play").getToggleState());
    EXPECT_FLOAT_EQ (host.panel().velocityFactor, 1.0f);

    // About a quarter second: kFlashTicks ticks of kFlashIntervalMs. Counted in ticks, not
    // in wall-clock time, so a loaded machine that delays the ticks cannot fail it: each tick
    // takes exactly one step off the countdown, and the last one stops the timer.
    EXPECT_EQ (filled.getTimerInterval(), SampleCell::kFlashIntervalMs);
    EXPECT_GE (SampleCell::kFlashTicks * SampleCell::kFlashIntervalMs, 200);
    EXPECT_LE (SampleCell::kFlashTicks * SampleCell::kFlashIntervalMs, 300);
    // The message loop does not run meanwhile, so the ticks below are the only ones.
    for (int tick = 1; tick <= SampleCell::kFlashTicks; ++tick)
    {
        SCOPED_TRACE (tick);
        ASSERT_TRUE (filled.isTimerRunning());
        filled.timerCallback();
        EXPECT_EQ (filled.flashCountdown, SampleCell::kFlashTicks - tick);
    }
    EXPECT_FALSE (filled.isTimerRunning());
}
