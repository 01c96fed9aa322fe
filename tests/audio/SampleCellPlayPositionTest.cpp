// The play position over a clicked cell's outline: it moves while the audition plays, only in
// the cell that started it, and it goes (with the cell's timer) when the audition stops.
#include "AuditionFixture.h"
#include "CellPixels.h"
#include "EnvelopePainter.h"
#include "SampleCell.h"

TEST_F (AuditionFixture, TheClickedCellsPlayPositionMovesAcrossItWhileTheAuditionPlays)
{
    auto& panel = *WindowDriver::shownPanel (*main);
    ASSERT_GE (panel.rows.size(), 2);
    auto& playing = *panel.rows[0]->cells[0];
    auto& other = *panel.rows[1]->cells[0];
    // Three seconds: long enough that the device cannot finish it during the checks.
    const auto file = writeWave ("long.wav", 1, 3 * 44100, cosine (220.0, 0.5f));
    for (auto* cell : { &playing, &other })
    {
        cell->itemDropped ({ file.getFullPathName().quoted(), &WindowDriver::files (*main), { 5, 5 } });
        // Dropped files are read off the message thread.
        ASSERT_TRUE (WindowDriver::waitForDrops (*main));
        ASSERT_NE (cell->waveIndex, -1);
    }
    panel.playOnClickToggle->setToggleState (true, juce::dontSendNotification);
    panel.useVelocityToggle->setToggleState (false, juce::dontSendNotification);
    EXPECT_FALSE (playing.isTimerRunning());
    EXPECT_LT (playing.playPosition, 0.0);

    GuiTest::click (playing, { 30.0f, 20.0f });
    EXPECT_TRUE (playing.isTimerRunning());
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return playing.playPosition > 0.02; }));
    const double first = playing.playPosition;
    // Past the click's flash, the timer runs on for the position alone.
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return playing.flashCountdown == 0 && playing.playPosition > first + 0.1; }));
    EXPECT_TRUE (playing.isTimerRunning());
    EXPECT_LT (playing.playPosition, 1.0);
    // The other cell shows the same sample but did not start this audition.
    EXPECT_LT (other.playPosition, 0.0);
    EXPECT_FALSE (other.isTimerRunning());

    // Painted where the position is, and nowhere else.
    const auto image = CellPixels::paint (playing);
    const int x = EnvelopePainter::playPositionX (playing.playPosition, playing.getLocalBounds().reduced (1));
    const juce::Rectangle<int> column (x, 1, 1, playing.getHeight() - 2);
    const int marked = CellPixels::count (image, column, EnvelopePainter::kPlayPosition);
    EXPECT_GT (marked, playing.getHeight() / 2);
    EXPECT_EQ (CellPixels::count (image, playing.getLocalBounds(), EnvelopePainter::kPlayPosition), marked);

    // Another cell's click starts another audition: the first cell's position goes.
    GuiTest::click (other, { 30.0f, 20.0f });
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return playing.playPosition < 0.0 && ! playing.isTimerRunning(); }));
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return other.playPosition > 0.02; }));

    // Stopped with PLAY: the position goes and no timer runs on.
    WindowDriver::invoke (*main, CommandIds::togglePlay);
    ASSERT_FALSE (main->sound().transport.isPlaying());
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return other.playPosition < 0.0 && ! other.isTimerRunning(); }));
    EXPECT_EQ (CellPixels::count (CellPixels::paint (other), other.getLocalBounds(), EnvelopePainter::kPlayPosition), 0);
}
