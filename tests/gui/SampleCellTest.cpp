// Grid cells: filling from dropped files (browser, other cells, the system's file manager),
// emptying, the shown text and the measured level.
#include "SampleCell.h"

#include "ArtListBox.h"
#include "Articulation.h"
#include "FileBrowser.h"
#include "GuiTestHelpers.h"
#include "Instrument.h"
#include "ScriptedDialogs.h"
#include "TestAudioFiles.h"
#include "WindowDriver.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
/** A square wave: `amplitude` and −`amplitude` in turns of 50 frames, so RMS and peak are
    both exactly `amplitude`. */
TestAudioFiles::Generator square (float amplitude)
{
    // The channel argument is ignored, so every channel gets the same wave. Since each frame's
    // magnitude is `amplitude`, RMS and peak equal it for any frame count: for example, 4410
    // frames is 44 whole periods of 100 frames plus 10 frames.
    return [=] (int frame, int) { return (frame / 50) % 2 == 0 ? amplitude : -amplitude; };
}

// Each test builds a fresh window, its dialog script and a temporary folder, so pool contents and
// dialog counts never carry over between tests.
class SampleCellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The helpers below address only panels[0], so the test stops here if the stack starts
        // with any other number of panels.
        ASSERT_EQ (main.articulationPanels().stack().panels.size(), 1);
        // Quiet clicks: the audition is tested on its own.
        panel().playOnClickToggle->setToggleState (false, juce::dontSendNotification);
    }

    Articulation& panel() { return *main.articulationPanels().stack().panels[0]; }
    CWaveDataPool& pool() { return main.sound().instrumentModel->wavePool; }

    SampleCell& cell (int slot)
    {
        auto& p = panel();
        // Slots count row by row. In a 2×3 grid, slot 4 is row 1, column 1, and slot 5 is row 1,
        // column 2.
        return *p.rows[slot / p.numColumns]->cells[slot % p.numColumns];
    }

    /** A 24-bit WAV at the pool's rate, so no rate conversion touches the level. */
    juce::File writeWav (const juce::String& name, int frames, const TestAudioFiles::Generator& generator,
                         int channels = 1)
    {
        const auto file = folder.file (name);
        // EXPECT rather than ASSERT, since this helper returns a value; a failed write is reported
        // and the file is still returned.
        EXPECT_TRUE (TestAudioFiles::write (file, "wav", rate(), channels, 24, frames, generator));
        return file;
    }

    // Falls back to 44100 Hz while the pool has no positive rate.
    double rate() { return (double) (pool().sampleRate > 0 ? pool().sampleRate : 44100); }

    /** A pool entry without audio (level 0), to fill cells without the file loader. */
    int addPoolWave (const char* name)
    {
        // The returned index is what a cell's waveIndex holds. Naming it through the pool is what
        // the cell text reads back.
        const auto index = pool().AddWaveData (new CWaveData());
        pool().SetDisplayName (index, name);
        return (int) index;
    }

    void dropFromBrowser (SampleCell& target, const juce::String& description)
    {
        // The drag source is the main window's file browser. Drops from any other source are
        // ignored (see DropsFromOtherSourcesAreIgnored). The description is a space-separated list
        // of quoted paths.
        target.itemDropped ({description, &WindowDriver::files (main), {10, 10}});
        // Browser drops are read off the message thread, so the cell's state is only checked after
        // this wait.
        EXPECT_TRUE (WindowDriver::waitForDrops (main));
    }

    // The quotes keep a path with spaces, such as "kick 01.wav", as one token of the drop
    // description.
    static juce::String quoted (const juce::File& file) { return file.getFullPathName().quoted(); }

    ScriptedDialogs dialogs;
    MainComponent main;
    TestAudioFiles::TempFolder folder;
};
} // namespace

TEST_F (SampleCellTest, ThreeBrowserFilesOnSlot4OfTwoByThreeFillSlots4And5)
{
    panel().resizeGrid (2, 3);
    ASSERT_EQ (panel().rows.size(), 2);
    ASSERT_EQ (panel().rows[1]->cells.size(), 3);

    const auto a = writeWav ("kick 01.wav", 4410, square (0.5f));
    const auto b = writeWav ("snare.wav", 4410, square (0.25f));
    const auto c = writeWav ("hat.wav", 4410, square (0.125f));
    // Three files dropped on slot 4 of a six-cell grid: the first goes to slot 4, the second to
    // slot 5, and the third has no cell left.
    dropFromBrowser (cell (4), quoted (a) + " " + quoted (b) + " " + quoted (c));

    ASSERT_NE (cell (4).waveIndex, -1);
    ASSERT_NE (cell (5).waveIndex, -1);
    EXPECT_EQ (pool().ReplyWaveData ((unsigned long) cell (4).waveIndex)->path, a.getFullPathName().toStdString());
    EXPECT_EQ (pool().ReplyWaveData ((unsigned long) cell (5).waveIndex)->path, b.getFullPathName().toStdString());
    EXPECT_TRUE (cell (4).displayText.startsWith ("kick 01 (Ampl:")) << cell (4).displayText;
    EXPECT_TRUE (cell (5).displayText.startsWith ("snare (Ampl:")) << cell (5).displayText;
    EXPECT_EQ (pool().GetDisplayName ((unsigned long) cell (4).waveIndex), "kick 01");
    // The third file falls past the last cell and is never loaded.
    EXPECT_EQ (pool().wavesCount, 2u);
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ (cell (slot).waveIndex, -1) << "slot " << slot;
    // The hover highlight is cleared by the drop itself, with no itemDragExit.
    EXPECT_FALSE (cell (4).dragHover);
}

TEST_F (SampleCellTest, BrowserDropOnAFilledCell)
{
    const auto kick = writeWav ("kick.wav", 4410, square (0.5f));
    const auto snare = writeWav ("snare.wav", 4410, square (0.25f));
    const auto text = folder.file ("x.wav");
    ASSERT_TRUE (text.replaceWithText ("not a sound"));
    const auto subfolder = folder.file ("sub");
    ASSERT_TRUE (subfolder.createDirectory().wasOk());

    enum class Result { replaced, emptied, textBlanked, unchanged };
    struct Case
    {
        const char* name;
        juce::String description;
        Result result;
        // Null means the drop must raise no message at all.
        const char* toldAbout; // the file named in the drop's one message, or none
    };
    const Case cases[] = {
        { "another sample replaces it", quoted (snare), Result::replaced, nullptr },
        { "a file the pool rejects empties it", quoted (text), Result::emptied, "x.wav" },
        { "the browser's \"..\" row blanks the text only", "\"\"", Result::textBlanked, nullptr },
        { "a folder changes nothing", quoted (subfolder), Result::unchanged, "sub" },
        { "a missing file changes nothing", quoted (folder.file ("gone.wav")), Result::unchanged, "gone.wav" },
        { "a relative path changes nothing", "\"kick.wav\"", Result::unchanged, "kick.wav" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& target = cell (1);
        // Each case starts from kick in the cell again. Because its path is already pooled, this
        // re-fill adds no pool entry, which the final count of 2 relies on.
        dropFromBrowser (target, quoted (kick));
        ASSERT_NE (target.waveIndex, -1);
        const int kickIndex = target.waveIndex;
        const auto kickText = target.displayText;
        const float kickLevel = target.level;
        ASSERT_TRUE (kickText.startsWith ("kick (Ampl:"));

        // Counted relative to before the drop, since earlier cases may have raised messages of
        // their own.
        const int messagesBefore = dialogs.count ("message");
        dropFromBrowser (target, c.description);
        // A refused file is never just an empty cell: the user is told which and why.
        EXPECT_EQ (dialogs.count ("message") - messagesBefore, c.toldAbout != nullptr ? 1 : 0);
        // Guarded so that back() is never called on an empty list when the count check above has
        // already failed.
        if (c.toldAbout != nullptr && ! dialogs.calls.empty())
        {
            EXPECT_TRUE (dialogs.calls.back().message.contains (juce::String (c.toldAbout) + ": "))
                << dialogs.calls.back().message;
        }

        switch (c.result)
        {
            case Result::replaced:
                EXPECT_NE (target.waveIndex, kickIndex);
                EXPECT_TRUE (target.displayText.startsWith ("snare (Ampl:")) << target.displayText;
                EXPECT_NE (target.level, kickLevel);
                break;
            case Result::emptied:
                EXPECT_EQ (target.waveIndex, -1);
                EXPECT_EQ (target.displayText, juce::String());
                break;
            // The empty quoted token keeps the sample and its index and blanks only the text.
            case Result::textBlanked:
                EXPECT_EQ (target.waveIndex, kickIndex);
                EXPECT_EQ (target.displayText, juce::String());
                break;
            case Result::unchanged:
                EXPECT_EQ (target.waveIndex, kickIndex);
                EXPECT_EQ (target.displayText, kickText);
                break;
        }
        // Neighbours never take part in a one-token drop.
        EXPECT_EQ (cell (2).waveIndex, -1);
    }
    // The same path is found again in the pool instead of being read twice.
    EXPECT_EQ (pool().wavesCount, 2u);
}

TEST_F (SampleCellTest, ADropWithRefusedFilesGivesOneMessageNamingThem)
{
    panel().resizeGrid (1, 3);
    const auto good = writeWav ("good.wav", 4410, square (0.5f));
    const auto bad1 = folder.file ("bad1.wav"), bad2 = folder.file ("bad2.flac");
    ASSERT_TRUE (bad1.replaceWithText ("not a sound"));
    ASSERT_TRUE (bad2.replaceWithText ("not a sound either"));

    // Refused files still use up their slots. bad1 leaves cell 0 empty, good fills cell 1, and
    // bad2 leaves cell 2 empty.
    dropFromBrowser (cell (0), quoted (bad1) + " " + quoted (good) + " " + quoted (bad2));
    EXPECT_EQ (cell (0).waveIndex, -1);
    EXPECT_NE (cell (1).waveIndex, -1);
    EXPECT_EQ (cell (2).waveIndex, -1);
    // Both refusals are reported together in a single message, and the accepted file is not named
    // in it.
    ASSERT_EQ (dialogs.count ("message"), 1);
    const auto& message = dialogs.calls.back().message;
    EXPECT_TRUE (message.contains ("bad1.wav: ")) << message;
    EXPECT_TRUE (message.contains ("bad2.flac: ")) << message;
    EXPECT_FALSE (message.contains ("good.wav")) << message;
}

TEST_F (SampleCellTest, DropsFromOtherSourcesAreIgnored)
{
    const auto kick = writeWav ("kick.wav", 4410, square (0.5f));
    const int index = addPoolWave ("Old");
    cell (0).setCellInfoFromInstrument (index, {});
    const auto before = cell (0).displayText;

    juce::Component stranger;
    // A drag from a foreign component still shows the hover, even though its drop is ignored.
    cell (0).itemDragEnter ({ quoted (kick), &stranger, { 1, 1 } });
    EXPECT_TRUE (cell (0).dragHover);
    // Three drops that must all be ignored: from an unrelated component, with no source, and from
    // the articulation list.
    cell (0).itemDropped ({ quoted (kick), &stranger, { 1, 1 } });
    cell (0).itemDropped ({ quoted (kick), nullptr, { 1, 1 } });
    cell (0).itemDropped ({quoted (kick), &WindowDriver::articulationList (main), {1, 1}});

    EXPECT_EQ (cell (0).waveIndex, index);
    EXPECT_EQ (cell (0).displayText, before);
    EXPECT_FALSE (cell (0).dragHover);
    // Only the "Old" entry is pooled, so kick.wav was never read.
    EXPECT_EQ (pool().wavesCount, 1u);
}

TEST_F (SampleCellTest, DraggingACellSwapsOrMovesItsSample)
{
    const int kick = addPoolWave ("Kick");
    const int snare = addPoolWave ("Snare");
    cell (0).setCellInfoFromInstrument (kick, {});
    cell (1).setCellInfoFromInstrument (snare, {});

    // Onto a filled cell: the two swap.
    cell (1).itemDropped ({ juce::String(), &cell (0), { 5, 5 } });
    EXPECT_EQ (cell (0).waveIndex, snare);
    EXPECT_EQ (cell (1).waveIndex, kick);
    // Both waves were added with no audio, so each measures 0.00.
    EXPECT_EQ (cell (0).displayText, "Snare (Ampl:0.00)");
    EXPECT_EQ (cell (1).displayText, "Kick (Ampl:0.00)");

    // Onto an empty cell: the sample moves and the source is emptied.
    cell (2).itemDropped ({ juce::String(), &cell (1), { 5, 5 } });
    EXPECT_EQ (cell (2).waveIndex, kick);
    EXPECT_EQ (cell (2).displayText, "Kick (Ampl:0.00)");
    EXPECT_EQ (cell (1).waveIndex, -1);
    EXPECT_EQ (cell (1).displayText, juce::String());

    // Onto itself: nothing changes.
    cell (2).itemDropped ({ juce::String(), &cell (2), { 5, 5 } });
    EXPECT_EQ (cell (2).waveIndex, kick);
    EXPECT_EQ (cell (0).waveIndex, snare);
}

TEST_F (SampleCellTest, AltClickAsksAndEmptiesOnOkKeepingTheLevel)
{
    const auto kick = writeWav ("kick.wav", 4410, square (0.5f));
    struct Case
    {
        const char* name;
        bool ok;
    };
    for (const auto& c : { Case { "OK empties", true }, Case { "Cancel keeps", false } })
    {
        SCOPED_TRACE (c.name);
        // Cleared so that calls[0] below is this iteration's dialog. In the second pass, kick is
        // dropped back into the cell that OK emptied.
        dialogs.calls.clear();
        dropFromBrowser (cell (0), quoted (kick));
        ASSERT_NE (cell (0).waveIndex, -1);
        const int index = cell (0).waveIndex;
        const auto text = cell (0).displayText;
        const float level = cell (0).level;
        ASSERT_GT (level, 0.0f);

        // The answer is queued before the click, because the scripted dialog consumes answers in
        // order.
        dialogs.answers.push_back (c.ok);
        GuiTest::click (cell (0), { 20.0f, 20.0f }, juce::ModifierKeys (juce::ModifierKeys::altModifier));

        ASSERT_EQ (dialogs.count ("okcancel"), 1);
        EXPECT_EQ (dialogs.calls[0].title, juce::String());
        EXPECT_EQ (dialogs.calls[0].message, "Empty Cell ?");
        EXPECT_EQ (cell (0).waveIndex, c.ok ? -1 : index);
        EXPECT_EQ (cell (0).displayText, c.ok ? juce::String() : text);
        // The level survives even when the cell is emptied.
        EXPECT_EQ (cell (0).level, level);
        // Either answer starts the click flash at its full count.
        EXPECT_EQ (cell (0).flashCountdown, SampleCell::kFlashTicks);
    }

    // A click without Alt asks nothing.
    dialogs.calls.clear();
    GuiTest::click (cell (0), { 20.0f, 20.0f });
    EXPECT_EQ (dialogs.calls.size(), 0u);
}

TEST_F (SampleCellTest, TextShowsPoolNameAndLevelWithTwoDecimals)
{
    const int index = addPoolWave ("Kick01");
    struct Case
    {
        float level;
        const char* text;
    };
    const Case cases[] = {
        { 12.345f, "Kick01 (Ampl:12.35)" },
        { 0.0f, "Kick01 (Ampl:0.00)" },
        { 370.0f, "Kick01 (Ampl:370.00)" },
        { 7.1f, "Kick01 (Ampl:7.10)" },
    };
    auto& target = cell (0);
    // Set directly and followed by updateDisplayText, so the level is formatted as given rather
    // than measured.
    target.waveIndex = index;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Rounded to two decimals: 12.345 shows as 12.35, and 7.1 as 7.10.
        target.level = c.level;
        target.updateDisplayText();
        EXPECT_EQ (target.displayText, c.text);
    }
}

TEST_F (SampleCellTest, ShowingAPoolSampleMeasuresItAndEmptyingKeepsTheLevel)
{
    const int index = addPoolWave ("Kick01");
    auto& target = cell (0);
    // Overwritten by the measurement below: the empty wave gives 0.00, not 3.00.
    target.level = 3.0f;

    // The text argument plays no part; an empty wave measures 0.
    target.setCellInfoFromInstrument (index, "ignored");
    EXPECT_EQ (target.waveIndex, index);
    EXPECT_EQ (target.displayText, "Kick01 (Ampl:0.00)");
    EXPECT_EQ (pool().GetDisplayName ((unsigned long) index), "Kick01");

    target.level = 5.0f;
    // Index -1 empties the cell but leaves the level at 5.0.
    target.setCellInfoFromInstrument (-1, {});
    EXPECT_EQ (target.waveIndex, -1);
    EXPECT_EQ (target.displayText, juce::String());
    EXPECT_EQ (target.level, 5.0f);
}

TEST_F (SampleCellTest, ContentChangesAreAnnounced)
{
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster* source) override
        {
            last = source;
            ++count;
        }
        juce::ChangeBroadcaster* last = nullptr;
        int count = 0;
    } counter;

    auto& target = cell (0);
    target.addChangeListener (&counter);
    target.setCellInfoFromInstrument (addPoolWave ("Kick"), {});
    // JUCE delivers change messages asynchronously on the message thread, so the loop is pumped
    // until one arrives.
    EXPECT_TRUE (GuiTest::pumpUntil ([&] { return counter.count > 0; }));
    EXPECT_EQ (counter.last, &target);
    // Removed before the local listener goes out of scope, while the cell lives on in the fixture.
    target.removeChangeListener (&counter);
}

TEST_F (SampleCellTest, LevelIsThreeHundredRmsPlusSeventyPeakOfTheFirst22050Frames)
{
    // 100 Hz fits a whole number of periods into 22050 frames at 44100 Hz.
    const auto sine = TestAudioFiles::sine (100.0, rate(), 0.5f);
    struct Case
    {
        const char* name;
        int channels;
        int frames;
        TestAudioFiles::Generator generator;
    };
    const Case cases[] = {
        { "mono square 0.5", 1, 44100, square (0.5f) },
        { "stereo squares 0.5 and 0.25", 2, 44100,
          [] (int frame, int channel) { return square (channel == 0 ? 0.5f : 0.25f) (frame, channel); } },
        { "mono square 0.5, 11025 frames then silence", 1, 11025, square (0.5f) },
        { "mono sine 0.5", 1, 30000, sine },
        { "silence", 1, 22050, [] (int, int) { return 0.0f; } },
    };

    // Each case gets a distinct file name, so the pool reads every file anew instead of finding an
    // earlier path.
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Expected from the generated values themselves: mono plays on both channels.
        double sum[2] = { 0.0, 0.0 };
        double peak = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int f = 0; f < juce::jmin (c.frames, 22050); ++f)
            {
                // A mono file has only channel 0, so channel 1 reads it again. This mirrors mono
                // being played on both sides.
                const double v = c.generator (f, juce::jmin (ch, c.channels - 1));
                sum[ch] += v * v;
                peak = juce::jmax (peak, std::abs (v));
            }
        // This averages the two per-channel RMS values. Stereo squares 0.5 and 0.25 give RMS 0.375
        // and peak 0.5, so the level is 300×0.375 + 70×0.5 = 147.5. A square of 0.5 for 11025
        // frames then silence gives RMS √0.125 ≈ 0.354, so the level is about 141.07.
        const double rms = (std::sqrt (sum[0] / 22050.0) + std::sqrt (sum[1] / 22050.0)) * 0.5;
        const double expected = 300.0 * rms + 70.0 * peak;

        const auto file = writeWav ("level" + juce::String (n++) + ".wav", c.frames, c.generator, c.channels);
        dropFromBrowser (cell (0), quoted (file));
        ASSERT_NE (cell (0).waveIndex, -1);
        // The tolerance is relative, at a thousandth of the level, with a floor of 0.001 for
        // silence, whose expected level is 0.
        EXPECT_NEAR (cell (0).level, expected, 1e-3 * juce::jmax (1.0, expected));
        EXPECT_TRUE (cell (0).displayText.endsWith (" (Ampl:" + juce::String (cell (0).level, 2) + ")"));
    }
}

TEST_F (SampleCellTest, SquareLevelsAreExact)
{
    struct Case
    {
        float amplitude;
        const char* text;
    };
    // 300 × 0.5 + 70 × 0.5 = 185; 300 × 0.25 + 70 × 0.25 = 92.5.
    for (const auto& c : { Case { 0.5f, "square (Ampl:185.00)" }, Case { 0.25f, "square (Ampl:92.50)" } })
    {
        SCOPED_TRACE (c.text);
        // The pool is cleared because both passes rewrite the same path, which would otherwise be
        // found already pooled and not measured again.
        pool().ResetData();
        const auto file = writeWav ("square.wav", 22050, square (c.amplitude));
        // The text is checked straight after this call, with no wait for drops.
        cell (0).setCellInfos (file.getFullPathName());
        EXPECT_EQ (cell (0).displayText, c.text);
    }
}

TEST_F (SampleCellTest, FilesFromTheSystemFileManagerFillCellsAsABrowserDrop)
{
    const auto a = writeWav ("kick 01.wav", 4410, square (0.5f));
    const auto b = writeWav ("snare.wav", 4410, square (0.25f));
    auto& target = cell (1);

    // Paths from the system's file manager arrive as plain strings, not as a quoted description.
    EXPECT_TRUE (target.isInterestedInFileDrag ({ a.getFullPathName() }));
    target.fileDragEnter ({ a.getFullPathName() }, 5, 5);
    EXPECT_TRUE (target.dragHover);
    target.filesDropped ({ a.getFullPathName(), b.getFullPathName() }, 5, 5);
    // The hover is cleared as soon as the drop is received, before loading finishes.
    EXPECT_FALSE (target.dragHover);
    ASSERT_TRUE (WindowDriver::waitForDrops (main));

    ASSERT_NE (cell (1).waveIndex, -1);
    ASSERT_NE (cell (2).waveIndex, -1);
    EXPECT_TRUE (cell (1).displayText.startsWith ("kick 01 (Ampl:")) << cell (1).displayText;
    EXPECT_TRUE (cell (2).displayText.startsWith ("snare (Ampl:")) << cell (2).displayText;
    EXPECT_EQ (cell (0).waveIndex, -1);
    // Neighbours outside the two dropped files stay empty: slot 0 is before the target and slot 3
    // is past the second file.
    EXPECT_EQ (cell (3).waveIndex, -1);

    // A folder without samples, or no file at all, leaves the cell as it is (a folder of
    // samples fills the panel: FolderDropTest).
    const int index = cell (1).waveIndex;
    const auto text = cell (1).displayText;
    const auto empty = folder.file ("empty");
    ASSERT_TRUE (empty.createDirectory().wasOk());
    target.filesDropped ({ empty.getFullPathName() }, 5, 5);
    // An empty file list is also a no-op for the filled cell.
    target.filesDropped ({}, 5, 5);
    ASSERT_TRUE (WindowDriver::waitForDrops (main));
    EXPECT_EQ (cell (1).waveIndex, index);
    EXPECT_EQ (cell (1).displayText, text);

    // Something that is not a sample empties it, as from the browser.
    const auto notes = folder.file ("notes.txt");
    ASSERT_TRUE (notes.replaceWithText ("hello"));
    // A non-sample file empties the cell, just as a pool-rejected file does in a browser drop.
    target.filesDropped ({ notes.getFullPathName() }, 5, 5);
    ASSERT_TRUE (WindowDriver::waitForDrops (main));
    EXPECT_EQ (cell (1).waveIndex, -1);
    EXPECT_EQ (cell (1).displayText, juce::String());

    target.fileDragEnter ({ a.getFullPathName() }, 5, 5);
    target.fileDragExit ({ a.getFullPathName() });
    // Leaving without dropping also clears the hover.
    EXPECT_FALSE (target.dragHover);
}

TEST_F (SampleCellTest, PaintShowsHoverAndFlashBorders)
{
    auto& target = cell (0);
    struct Case
    {
        const char* name;
        bool hover;
        int flash;
        juce::Colour edge; // one pixel inside the outer edge
    };
    const Case cases[] = {
        { "plain", false, 0, juce::Colour (166, 170, 186) },
        { "hover", true, 0, juce::Colours::red },
        { "flash at the click", false, 8, juce::Colour (174, 174, 0) },
        { "flash at the last tick", true, 1, juce::Colour (48, 48, 0) },
    };
    // With the timer stopped, flashCountdown keeps the value each case sets while the snapshot is
    // taken.
    target.stopTimer(); // hold the flash still while painting
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        target.dragHover = c.hover;
        target.flashCountdown = c.flash;
        const auto image = target.createComponentSnapshot (target.getLocalBounds());
        // x = 0 is the outermost column. It is green unless hover or flash is on, in which case it
        // takes the edge colour.
        const auto border = image.getPixelAt (0, 20);
        // Alpha is forced to full so only the colour is compared.
        EXPECT_EQ (border.withAlpha (1.0f), c.hover || c.flash > 0 ? c.edge : juce::Colours::green);
        const auto inside = image.getPixelAt (1, 20);
        // The column just inside always has the edge colour, within 2 per channel for smoothing.
        EXPECT_NEAR (inside.getRed(), c.edge.getRed(), 2);
        EXPECT_NEAR (inside.getGreen(), c.edge.getGreen(), 2);
        EXPECT_NEAR (inside.getBlue(), c.edge.getBlue(), 2);
    }
    // Reset so the cell is left neither hovered nor flashing.
    target.dragHover = false;
    target.flashCountdown = 0;
}
