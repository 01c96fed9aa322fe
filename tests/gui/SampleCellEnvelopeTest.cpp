// The outline of a cell's sample: drawn behind its text from the measurement of the sample,
// measured off the message thread once per sample, and the cells that waited for it painted
// again when it arrives (never one that is gone).
#include "Articulation.h"
#include "CellPixels.h"
#include "EnvelopePainter.h"
#include "GuiTestHelpers.h"
#include "SampleCell.h"
#include "SampleEnvelopes.h"
#include "ScriptedDialogs.h"
#include "TestAudioFiles.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>

namespace
{
class SampleCellEnvelopeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Quiet clicks, and a grid of one row of three cells.
        panel().playOnClickToggle->setToggleState (false, juce::dontSendNotification);
        panel().resizeGrid (1, 3);
        ASSERT_EQ (panel().rows[0]->cells.size(), 3);
    }

    Articulation& panel() { return *main.articulationPanels().stack().panels[0]; }
    SampleCell& cell (int column) { return *panel().rows[0]->cells[column]; }
    SampleEnvelopes& envelopes() { return main.sound().envelopes; }
    CWaveData& waveOf (SampleCell& c)
    {
        return *main.sound().instrumentModel->wavePool.ReplyWaveData ((unsigned long) c.waveIndex);
    }

    /** One second at 44100 Hz: a square of 0.8 in the half given, silence in the other. */
    juce::File halfLoud (const juce::String& name, bool loudFirst)
    {
        const auto file = folder.file (name);
        EXPECT_TRUE (TestAudioFiles::write (file, "wav", 44100.0, 1, 24, 44100,
                                            [loudFirst] (int frame, int)
                                            {
                                                const bool loud = (frame < 22050) == loudFirst;
                                                return loud ? ((frame / 50) % 2 == 0 ? 0.8f : -0.8f) : 0.0f;
                                            }));
        return file;
    }

    void fill (SampleCell& target, const juce::File& file)
    {
        target.itemDropped ({ file.getFullPathName().quoted(), &WindowDriver::files (main), { 10, 10 } });
        // Dropped files are read off the message thread.
        ASSERT_TRUE (WindowDriver::waitForDrops (main));
        ASSERT_NE (target.waveIndex, -1);
    }

    /** Until every outline asked for was measured and its arrival handled. */
    void waitForOutlines()
    {
        envelopes().cache().waitUntilIdle();
        GuiTest::flushMessages();
    }

    ScriptedDialogs dialogs;
    MainComponent main;
    TestAudioFiles::TempFolder folder;
};

/** Counts a component's paints, to see it painted again. */
struct PaintCounter : juce::Component
{
    void paint (juce::Graphics&) override { ++paints; }
    int paints = 0;
};
} // namespace

TEST_F (SampleCellEnvelopeTest, TheOutlineFollowsTheSoundAcrossTheCellBehindItsText)
{
    struct Case
    {
        const char* name;
        bool loudFirst;
    };
    const Case cases[] = { { "loud first half", true }, { "loud second half", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& target = cell (0);
        fill (target, halfLoud (juce::String (c.name) + ".wav", c.loudFirst));
        const int w = target.getWidth(), h = target.getHeight();
        const juce::Rectangle<int> leftHalf (0, 0, w / 2 - 2, h), rightHalf (w / 2 + 2, 0, w - w / 2 - 2, h);

        // Not measured yet: the cell draws without it, and asks for it.
        EXPECT_EQ (envelopes().cache().find (waveOf (target)), nullptr);
        EXPECT_EQ (CellPixels::count (CellPixels::paint (target), target.getLocalBounds(), EnvelopePainter::kFill), 0);

        waitForOutlines();
        const auto image = CellPixels::paint (target);
        const int left = CellPixels::count (image, leftHalf, EnvelopePainter::kFill);
        const int right = CellPixels::count (image, rightHalf, EnvelopePainter::kFill);
        const int loud = c.loudFirst ? left : right;
        const int silent = c.loudFirst ? right : left;
        // 0.8 of full scale is 80 % of the height over the half's columns; the text covers part.
        EXPECT_GT (loud, (w / 2 - 2) * (h - 2) * 8 / 10 / 2) << "pixels of the outline where the sound is";
        EXPECT_EQ (silent, 0) << "pixels of the outline where the sample is silent";
        // The name and level are painted over it, in black (its edges smoothed into the outline).
        EXPECT_TRUE (target.displayText.startsWith (juce::String (c.name) + " (Ampl:"));
        EXPECT_GT (CellPixels::count (image, c.loudFirst ? leftHalf : rightHalf, juce::Colours::black, 40), 20);
    }
}

TEST_F (SampleCellEnvelopeTest, CellsWithOneSampleShareOneMeasurement)
{
    const auto kick = halfLoud ("kick.wav", true);
    fill (cell (0), kick);
    fill (cell (1), kick);
    ASSERT_EQ (cell (0).waveIndex, cell (1).waveIndex);
    for (int column : { 0, 1, 0 })
        CellPixels::paint (cell (column));
    waitForOutlines();
    EXPECT_EQ (envelopes().cache().ReplyMeasurements(), 1u);
    for (int column : { 0, 1 })
        EXPECT_GT (CellPixels::count (CellPixels::paint (cell (column)), cell (column).getLocalBounds(),
                                      EnvelopePainter::kFill),
                   0)
            << "column " << column;

    fill (cell (2), halfLoud ("snare.wav", false));
    CellPixels::paint (cell (2));
    waitForOutlines();
    EXPECT_EQ (envelopes().cache().ReplyMeasurements(), 2u);

    // Painting again measures nothing again.
    for (int column : { 0, 1, 2 })
        CellPixels::paint (cell (column));
    waitForOutlines();
    EXPECT_EQ (envelopes().cache().ReplyMeasurements(), 2u);
}

TEST_F (SampleCellEnvelopeTest, TheCellsThatWaitedArePaintedAgainWhenTheOutlineArrivesAndNoneThatIsGone)
{
    fill (cell (0), halfLoud ("kick.wav", true));
    const auto& wave = waveOf (cell (0));

    // Components on the screen, so that a repaint paints them.
    juce::Component window;
    window.setBounds (100, 100, 200, 100);
    PaintCounter waiting;
    auto gone = std::make_unique<PaintCounter>();
    for (auto* counter : { &waiting, gone.get() })
    {
        counter->setBounds (0, 0, 50, 50);
        window.addAndMakeVisible (counter);
    }
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return waiting.paints > 0; }));

    // Both ask before the outline can arrive (its arrival is handled on this thread); one goes.
    EXPECT_EQ (envelopes().peaksFor (wave, waiting), nullptr);
    EXPECT_EQ (envelopes().peaksFor (wave, *gone), nullptr);
    gone.reset();
    const int before = waiting.paints;
    envelopes().cache().waitUntilIdle();
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return waiting.paints > before; }));
    EXPECT_NE (envelopes().peaksFor (wave, waiting), nullptr);

    // A change of the pool (a new instrument, another file, another rate) first stops the
    // audition, which forgets every outline, drops what is asked for and has the cells that
    // waited paint again, to ask again.
    main.sound().stopAudition();
    EXPECT_EQ (envelopes().cache().find (wave), nullptr);
    const int beforeAsking = waiting.paints;
    EXPECT_EQ (envelopes().peaksFor (wave, waiting), nullptr);
    main.sound().stopAudition();
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return waiting.paints > beforeAsking; }));
    envelopes().cache().waitUntilIdle();
    EXPECT_EQ (envelopes().cache().find (wave), nullptr);
    window.removeFromDesktop();
}
