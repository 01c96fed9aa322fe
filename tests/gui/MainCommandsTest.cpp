// The main window's commands end to end, in-process: save and open through the dialog seam,
// the transfer between panels and model, articulation commands and the settings.
#include "ArtListBox.h"
#include "Articulation.h"
#include "FileBrowser.h"
#include "GuiTestHelpers.h"
#include "Instrument.h"
#include "InstrumentTransfer.h"
#include "OpenFileChanges.h"
#include "PlayerProgram.h"
#include "SavedInstrumentCheck.h"
#include "ScriptedDialogs.h"
#include "TestAudioFiles.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
using TestAudioFiles::TempFolder;

// Drives one main window in-process. Files are queued in dialogs.files for the choosers, answers
// in dialogs.answers and dialogs.saveChoices, and dialogs.count tells how often each kind of
// dialog was asked for. dialogs is declared before main, so it is built before the window and
// destroyed after it.
struct Editor
{
    ScriptedDialogs dialogs;
    std::unique_ptr<MainComponent> main = std::make_unique<MainComponent>();

    // The articulation panels' Instrument; its panels array holds the panels in list order.
    Instrument& stack() { return main->articulationPanels().stack(); }
    // There is no bounds check, so i must be below stack().panels.size().
    Articulation& panel (int i) { return *stack().panels[i]; }

    /** A sample file in the pool, as a dropped file would put it there. */
    int pooled (const juce::File& file)
    {
        unsigned long index = 0;
        // Returns the pool index, or -1 when the load fails. The display name is the file name
        // without its extension, so "Kick.wav" is listed as "Kick", the name that later checks
        // read back through GetDisplayName.
        if (!main->sound().instrumentModel->loadWaveToPool (file.getFullPathName().toRawUTF8(), index))
            return -1;
        main->sound().instrumentModel->wavePool.SetDisplayName (index, file.getFileNameWithoutExtension().toRawUTF8());
        return (int) index;
    }

    // Resizes the panel's grid, then lets queued messages run before the caller reads the new rows
    // or boxes.
    void setGrid (Articulation& p, int rows, int columns)
    {
        p.resizeGrid (rows, columns);
        GuiTest::pump (20);
    }

    // Writes the values into velocityBoxes from index 0 down, one per box, so callers pass no more
    // values than the panel has rows. For example, {80, 0} on a two-row grid sets the top row to
    // 80 and the bottom row to 0.
    void setVelocities (Articulation& p, std::initializer_list<float> values)
    {
        int i = 0;
        for (float v : values)
            p.velocityBoxes[i++]->setValue (v, false);
    }

    // Queues chosen for the save chooser and runs the save command. Success means no "message"
    // dialog has ever been shown. The count covers every call since the Editor was made, so once
    // any message was shown, later saves report false even when they write.
    bool save (const juce::File& chosen)
    {
        dialogs.files.push_back (chosen);
        WindowDriver::invoke (*main, CommandIds::saveInstrument);
        return dialogs.count ("message") == 0;
    }

    // Queues chosen for the open chooser, runs the open command and pumps the loop. It reports
    // nothing, so callers check the message count themselves.
    void open (const juce::File& chosen)
    {
        dialogs.files.push_back (chosen);
        WindowDriver::invoke (*main, CommandIds::openInstrument);
        GuiTest::pump (50);
    }

    int selectedRow() const { return WindowDriver::articulationList (*main).getSelectedRow(); }
};

// Writes a mono 16-bit sine WAV at 44100 Hz with 4410 frames, a tenth of a second, and returns its
// path. Callers pick different frequencies so the samples differ.
juce::File writeTone (const TempFolder& folder, const juce::String& name, double frequency)
{
    auto file = folder.file (name);
    TestAudioFiles::write (file, "wav", 44100.0, 1, 16, 4410, TestAudioFiles::sine (frequency, 44100.0));
    return file;
}

/** True when the window paints `cell`: it and every parent up to the window are visible, and
    the window's picture shows the cell's edge where the cell is. */
bool paintedInWindow (MainComponent& main, juce::Component& cell)
{
    // Walks from the cell up to the window. A hidden ancestor, or a chain that reaches nullptr
    // before the window, means the cell is not painted.
    for (auto* c = &cell; c != &main; c = c->getParentComponent())
        if (c == nullptr || !c->isVisible())
            return false;
    // The cell's bounds in window coordinates; the snapshot below renders just that area.
    const auto area = main.getLocalArea (&cell, cell.getLocalBounds());
    // Samples the left edge at half height, for example row 20 of a cell 40 pixels tall.
    const auto edge = main.createComponentSnapshot (area).getPixelAt (0, area.getHeight() / 2);
    // Green, or dark blue where the cell is the selected slot.
    return edge == juce::Colours::green || edge == juce::Colours::darkblue;
}

/** Counts its paints: laid over part of a window on the desktop, it is painted when, and only
    when, something under it is repainted. */
struct RepaintProbe : juce::Component
{
    // Mouse clicks pass through to the list underneath, so the probe only observes paints.
    RepaintProbe() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override { ++paints; }
    int paints = 0;
};

// The whole contents of a file, for a byte-for-byte comparison before and after a save.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}
} // namespace

// A chosen name that already ends in ".kci", in any letter case, is kept. Otherwise ".kci" is
// appended, so a bare "kci" becomes "kci.kci".
TEST (MainCommands, SaveNameGetsKciAppendedUnlessItEndsWithIt)
{
    struct Case
    {
        const char* chosen;
        const char* written;
    } cases[] = {{"drums", "drums.kci"},
                 {"kit.kci", "kit.kci"},
                 {"Drums.KCI", "Drums.KCI"},
                 {"perc.Kci", "perc.Kci"},
                 {"kci", "kci.kci"}};

    // Each case gets a fresh folder and window, so the one-file check counts only that case's
    // output.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        TempFolder folder;
        Editor editor;
        ASSERT_TRUE (editor.save (folder.file (c.chosen)));
        EXPECT_TRUE (folder.file (c.written).existsAsFile());
        EXPECT_EQ (folder.get().findChildFiles (juce::File::findFiles, false).size(), 1) << "nothing else was written";
        // Reloads what was written, proving it is a readable instrument and not just a file with
        // the right name.
        CInstrument check (44100);
        EXPECT_TRUE (check.LoadCompressedInstrument (folder.file (c.written).getFullPathName().toRawUTF8()));
    }
}

// The chooser returns an existing plain file "old". The save writes "old.kci", and the file under
// the chosen name must be gone afterwards.
TEST (MainCommands, AnOverwrittenChosenNameIsRemovedOnlyAfterTheNewFileIsWritten)
{
    TempFolder folder;
    auto chosen = folder.file ("old");
    chosen.replaceWithText ("the user agreed to overwrite this");
    Editor editor;
    ASSERT_TRUE (editor.save (chosen));
    EXPECT_TRUE (folder.file ("old.kci").existsAsFile());
    EXPECT_FALSE (chosen.exists());
}

// Each row above the bottom whose velocity is 0 raises one yes/no warning before the chooser. A 0
// in the bottom row alone raises none.
TEST (MainCommands, ZeroVelocityWarnings)
{
    TempFolder folder;
    struct Case
    {
        std::vector<float> velocities; // top to bottom
        std::deque<bool> answers;
        int warnings;
        bool written;
    } cases[] = {
        { { 93, 62, 31, 0 }, {}, 0, true },             // only the bottom row at 0: no warning
        { { 93, 0, 0, 0 }, { true, true }, 2, true },   // two rows above the bottom at 0
        { { 93, 0, 31, 0 }, { false }, 1, false },      // declined: nothing written, no chooser
    };

    // n names the case in the trace and then names the target file: v0.kci, v1.kci and v2.kci.
    int n = 0;
    for (auto& c : cases)
    {
        SCOPED_TRACE (n);
        Editor editor;
        auto& panel = editor.panel (0);
        editor.setGrid (panel, (int) c.velocities.size(), 1);
        for (size_t i = 0; i < c.velocities.size(); ++i)
            panel.velocityBoxes[(int) i]->value = c.velocities[i]; // as typed, before any reordering
        // Answers are used in order. The second case answers yes to both warnings. The third
        // answers no to its only warning, which stops the save before the chooser is shown.
        editor.dialogs.answers = c.answers;
        auto target = folder.file ("v" + juce::String (n++) + ".kci");
        // The target is queued in every case; when the save is declined it stays unused and is
        // discarded with the Editor.
        editor.dialogs.files.push_back (target);
        WindowDriver::invoke (*editor.main, CommandIds::saveInstrument);
        EXPECT_EQ (editor.dialogs.count ("yesno"), c.warnings);
        EXPECT_EQ (editor.dialogs.count ("save"), c.written ? 1 : 0);
        EXPECT_EQ (target.existsAsFile(), c.written);
    }
}

TEST (MainCommands, ReleaseTimesAreInterpolatedBetweenBottomAndTop)
{
    Editor editor;
    auto& panel = editor.panel (0);
    editor.setGrid (panel, 3, 1);
    panel.minVeloMin = 0.3f;
    panel.minVeloMax = 0.5f;
    panel.maxVeloMin = 0.3f;
    panel.maxVeloMax = 1.0f;
    // Writes the panels into the model directly, without a save or a chooser.
    ASSERT_TRUE (editor.main->articulationPanels().writeTo (*editor.main->sound().instrumentModel));

    auto& articulation = editor.main->sound().instrumentModel->articulations.at (0);
    ASSERT_EQ (articulation.layers.size(), 3u);
    const float expectedMax[] = { 0.5f, 0.75f, 1.0f };
    for (int j = 0; j < 3; ++j)
    {
        EXPECT_FLOAT_EQ (articulation.layers[(size_t) j].minReleaseTime, 0.3f);
        EXPECT_FLOAT_EQ (articulation.layers[(size_t) j].maxReleaseTime, expectedMax[j]);
    }
    // The articulation reports the ends of the range, 0.3 and 1.0.
    EXPECT_FLOAT_EQ (articulation.ReplyMinReleaseTime(), 0.3f);
    EXPECT_FLOAT_EQ (articulation.ReplyMaxReleaseTime(), 1.0f);
}

// Saves a two-articulation editor and reopens it in a fresh window. The first panel is a 2 by 3
// grid with a gap in its top row, and it shares the snare with the second panel.
TEST (MainCommands, SaveThenOpenKeepsTheWholeEditor)
{
    TempFolder folder;
    auto kick = writeTone (folder, "Kick.wav", 110.0);
    auto snare = writeTone (folder, "Snare.wav", 220.0);
    auto hat = writeTone (folder, "Hat.wav", 880.0);
    auto file = folder.file ("kit.kci");

    {
        Editor editor;
        auto& first = editor.panel (0);
        editor.setGrid (first, 2, 3);
        // Top row 80, bottom row 0. A zero in the bottom row raises no warning, so the save goes
        // through.
        editor.setVelocities (first, { 80, 0 });
        first.articulationName = "Hits";
        const int k = editor.pooled (kick), s = editor.pooled (snare), h = editor.pooled (hat);
        first.fillCell (0, 0, {}, k);
        first.fillCell (0, 2, {}, s); // column 1 stays empty between two filled cells
        first.fillCell (1, 1, {}, h);

        WindowDriver::invoke (*editor.main, CommandIds::addArticulation);
        auto& second = editor.panel (1);
        second.articulationName = "Soft";
        editor.setGrid (second, 1, 1);
        second.fillCell (0, 0, {}, s);
        ASSERT_TRUE (editor.save (file));
    }

    // A new window, so nothing from the saving editor carries over except the file.
    Editor editor;
    editor.open (file);
    ASSERT_EQ (editor.dialogs.count ("message"), 0);
    ASSERT_EQ (editor.stack().panels.size(), 2);
    auto& hits = editor.panel (0);
    EXPECT_EQ (hits.articulationName, "Hits");
    EXPECT_EQ (editor.panel (1).articulationName, "Soft");
    // After the open, the second articulation's row is selected and its panel is shown.
    EXPECT_EQ (editor.selectedRow(), 1);
    EXPECT_EQ (WindowDriver::shownPanel (*editor.main), &editor.panel (1));
    GuiTest::pump (50);

    ASSERT_EQ (hits.rows.size(), 2);
    ASSERT_EQ (hits.rows[0]->cells.size(), 3);
    EXPECT_EQ ((int) hits.velocityBoxes[0]->value, 80);
    auto& pool = editor.main->sound().instrumentModel->wavePool;
    // Maps a cell to its sample's display name, or to "-" for an empty cell, whose waveIndex is
    // below 0.
    auto nameAt = [&] (int row, int column) {
        const int index = hits.rows[row]->cells[column]->waveIndex;
        return index < 0 ? juce::String ("-") : juce::String (pool.GetDisplayName ((unsigned long) index));
    };
    EXPECT_EQ (nameAt (0, 0), "Kick");
    EXPECT_EQ (nameAt (0, 1), "-");
    EXPECT_EQ (nameAt (0, 2), "Snare");
    EXPECT_EQ (nameAt (1, 0), "-");
    EXPECT_EQ (nameAt (1, 1), "Hat");
    // The snare used by both panels comes back as one pool entry shared by both cells.
    EXPECT_EQ (editor.panel (1).rows[0]->cells[0]->waveIndex, hits.rows[0]->cells[2]->waveIndex);
    EXPECT_TRUE (hits.rows[0]->cells[0]->displayText.startsWith ("Kick (Ampl:"));
}

TEST (MainCommands, AnOpenedInstrumentShowsItsPanelWhenItsRowWasSelectedBefore)
{
    TempFolder folder;
    // Two files of the same shape: one articulation, one sample each. The editor starts with
    // one articulation too, so every open selects the row selected before.
    const juce::File files[] = {folder.file ("one.kci"), folder.file ("two.kci")};
    const juce::String names[] = {"Low", "High"};
    // Each file is made by its own Editor with one sample in the first cell, at 300 Hz and 600 Hz.
    for (int i = 0; i < 2; ++i)
    {
        Editor maker;
        maker.panel (0).fillCell (0, 0, {}, maker.pooled (writeTone (folder, names[i] + ".wav", 300.0 * (i + 1))));
        ASSERT_TRUE (maker.save (files[i]));
    }

    // One window opens both files in turn, so the second open replaces an instrument while row 0
    // is already selected.
    Editor editor;
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (names[i]);
        editor.open (files[i]);
        ASSERT_EQ (editor.stack().panels.size(), 1);
        ASSERT_EQ (WindowDriver::shownPanel (*editor.main), &editor.panel (0));
        auto& cell = *editor.panel (0).rows[0]->cells[0];
        EXPECT_TRUE (cell.displayText.contains (names[i])) << cell.displayText;
        // The panel must be painted after each open, not only after the first.
        EXPECT_TRUE (paintedInWindow (*editor.main, cell)) << "the articulation area stayed grey";
    }
}

// The file is built straight from the model with layers of 2, 4 and 3 slots. The editor must size
// its grid from the widest layer, giving 4 columns.
TEST (MainCommands, OpeningUsesTheWidestLayerForColumns)
{
    TempFolder folder;
    auto file = folder.file ("wide.kci");
    {
        CInstrument model (44100);
        unsigned long index = 0;
        ASSERT_TRUE (model.loadWaveToPool (writeTone (folder, "a.wav", 440.0).getFullPathName().toRawUTF8(), index));
        model.articulations.resize (1);
        auto& articulation = model.articulations[0];
        const int slots[] = { 2, 4, 3 };
        for (unsigned long layer = 0; layer < 3; ++layer)
        {
            // Layer velocities are 0, 40 and 80.
            articulation.SetLayerVelocity (layer, (int) layer * 40);
            articulation.SetMinReleaseTimeForLayer (layer, 0.1f);
            // Every slot points at the same pooled sample.
            for (int k = 0; k < slots[layer]; ++k)
                articulation.AddWaveIdx (index, layer, (unsigned long) k, 0);
        }
        ASSERT_TRUE (model.ConvertInstrument (file.getFullPathName().toRawUTF8()));
    }

    Editor editor;
    editor.open (file);
    GuiTest::pump (50);
    auto& panel = editor.panel (0);
    EXPECT_EQ (panel.numColumns, 4);
    ASSERT_EQ (panel.rows.size(), 3);
    // Layer 0 is the bottom row: two filled cells, then empty ones.
    EXPECT_NE (panel.rows[2]->cells[1]->waveIndex, -1);
    EXPECT_EQ (panel.rows[2]->cells[2]->waveIndex, -1);
    // Row 1 is layer 1 with four slots, so its last cell is filled. Row 0 is layer 2 with three
    // slots, so its fourth cell is empty. velocityBoxes[1] holds layer 1's velocity, 40.
    EXPECT_NE (panel.rows[1]->cells[3]->waveIndex, -1);
    EXPECT_EQ (panel.rows[0]->cells[3]->waveIndex, -1);
    EXPECT_EQ ((int) panel.velocityBoxes[1]->value, 40);
}

// The first save writes keep.kci. Adding an articulation makes the second save's bytes differ, so
// an unchanged file shows that the failed save wrote nothing.
TEST (MainCommands, AFailedSaveTellsTheUserAndKeepsThePreviousFile)
{
    TempFolder folder;
    auto target = folder.file ("keep.kci");
    Editor editor;
    ASSERT_TRUE (editor.save (target));
    const auto before = bytesOf (target);

    WindowDriver::invoke (*editor.main, CommandIds::addArticulation);
    // The folder is read-only for this one save only and is made writable again straight after.
    folder.get().setReadOnly (true);
    editor.dialogs.files.push_back (target);
    WindowDriver::invoke (*editor.main, CommandIds::saveInstrument);
    folder.get().setReadOnly (false);

    if (geteuid() != 0) // root writes into read-only folders regardless
    {
        EXPECT_EQ (editor.dialogs.count ("message"), 1);
        EXPECT_EQ (bytesOf (target), before);
    }

    // A folder that does not exist fails for everyone.
    editor.dialogs.files.push_back (folder.file ("missing").getChildFile ("x.kci"));
    // Counted first, since the message count includes the earlier failure too.
    const int messagesBefore = editor.dialogs.count ("message");
    WindowDriver::invoke (*editor.main, CommandIds::saveInstrument);
    EXPECT_EQ (editor.dialogs.count ("message"), messagesBefore + 1);
    // The failed save must not create the missing folder.
    EXPECT_FALSE (folder.file ("missing").exists());
}

// A file that cannot be loaded must fail the open with one message per try. The panel object, its
// name, its cell and the one-sample pool must stay untouched.
TEST (MainCommands, AFailedOpenLeavesEverythingAsItWas)
{
    TempFolder folder;
    auto damaged = folder.file ("damaged.kci");
    damaged.replaceWithText ("KORVANE COMPRESSED INSTRUMENT but not really");

    Editor editor;
    const int index = editor.pooled (writeTone (folder, "keep.wav", 330.0));
    editor.panel (0).fillCell (0, 0, {}, index);
    editor.panel (0).articulationName = "Work";
    auto* panelBefore = &editor.panel (0);

    for (int viaBrowser = 0; viaBrowser < 2; ++viaBrowser)
    {
        SCOPED_TRACE (viaBrowser);
        // Answers the window's save choice with discard, one per try, so each try goes on to load
        // the damaged file.
        editor.dialogs.saveChoices.push_back (UserDialogs::SaveChoice::discard);
        if (viaBrowser == 0)
            editor.open (damaged);
        else
        {
            // Browser route: a double-clicked file with no selected file, announced synchronously,
            // makes the window open it.
            WindowDriver::files (*editor.main).doubleClickedFile = std::make_unique<juce::File> (damaged);
            WindowDriver::files (*editor.main).selectedFile.reset();
            WindowDriver::files (*editor.main).sendSynchronousChangeMessage();
        }
        // Messages accumulate: one after the first try, two after the second.
        EXPECT_EQ (editor.dialogs.count ("message"), viaBrowser + 1);
        ASSERT_EQ (editor.stack().panels.size(), 1);
        EXPECT_EQ (&editor.panel (0), panelBefore);
        EXPECT_EQ (editor.panel (0).articulationName, "Work");
        EXPECT_EQ (editor.panel (0).rows[0]->cells[0]->waveIndex, index);
        // The pool still holds exactly the one sample, with its data loaded.
        EXPECT_EQ (editor.main->sound().instrumentModel->wavePool.wavesCount, 1u);
        EXPECT_GT (editor.main->sound().instrumentModel->wavePool.ReplyWaveData (0)->ReplySamplesCount(), 0u);
    }
}

TEST (MainCommands, DeleteArticulations)
{
    TempFolder folder;
    Editor editor;
    // Three articulations: the first one plus two added.
    WindowDriver::invoke (*editor.main, CommandIds::addArticulation);
    WindowDriver::invoke (*editor.main, CommandIds::addArticulation);
    ASSERT_EQ (editor.stack().panels.size(), 3);

    // No selection: nothing is removed, and the last articulation becomes selected.
    WindowDriver::articulationList (*editor.main).deselectAllRows();
    WindowDriver::invoke (*editor.main, CommandIds::deleteArticulation);
    EXPECT_EQ (editor.stack().panels.size(), 3);
    EXPECT_EQ (editor.selectedRow(), 2);

    // The selected one goes, and the current panel is never a deleted one.
    WindowDriver::articulationList (*editor.main).selectRow (1);
    // The shown panel follows the selection only once messages run, so this waits for it before
    // deleting.
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return WindowDriver::shownPanel (*editor.main) == &editor.panel (1); }));
    WindowDriver::invoke (*editor.main, CommandIds::deleteArticulation);
    EXPECT_EQ (editor.stack().panels.size(), 2);
    EXPECT_TRUE (editor.stack().panels.contains (WindowDriver::shownPanel (*editor.main)));

    // The pool keeps its samples: an undo may bring the articulations back, and a save
    // writes only the samples that cells use.
    editor.pooled (writeTone (folder, "x.wav", 500.0));
    // Deletes from the top until none are left. With no panels, no panel is shown.
    while (editor.stack().panels.size() > 0)
    {
        WindowDriver::articulationList (*editor.main).selectRow (0);
        WindowDriver::invoke (*editor.main, CommandIds::deleteArticulation);
    }
    EXPECT_EQ (WindowDriver::shownPanel (*editor.main), nullptr);
    // The pool still holds the sample pooled before the deletions.
    EXPECT_EQ (editor.main->sound().instrumentModel->wavePool.wavesCount, 1u);
    GuiTest::pump (50);
    editor.main->resized(); // lays out with no panel at all
}

TEST (MainCommands, MoveArticulationsUpAndDown)
{
    Editor editor;
    WindowDriver::invoke (*editor.main, CommandIds::addArticulation);
    WindowDriver::invoke (*editor.main, CommandIds::addArticulation);
    auto* first = &editor.panel (0);
    auto* second = &editor.panel (1);
    auto* third = &editor.panel (2);

    // Moving the first up, or the last down, leaves the order unchanged.
    WindowDriver::articulationList (*editor.main).selectRow (0);
    WindowDriver::invoke (*editor.main, CommandIds::moveArticulationUp); // already first
    EXPECT_EQ (&editor.panel (0), first);

    WindowDriver::articulationList (*editor.main).selectRow (2);
    WindowDriver::invoke (*editor.main, CommandIds::moveArticulationDown); // already last
    EXPECT_EQ (&editor.panel (2), third);

    // Row 2 is still selected, so the third panel moves up one place and swaps with the second.
    // The selection follows it to row 1, and viewport 1 now holds it.
    WindowDriver::invoke (*editor.main, CommandIds::moveArticulationUp);
    EXPECT_EQ (&editor.panel (1), third);
    EXPECT_EQ (&editor.panel (2), second);
    EXPECT_EQ (editor.selectedRow(), 1);
    EXPECT_EQ (editor.stack().viewports[1]->getViewedComponent(), third);
}

TEST (MainCommands, NewInstrumentEmptiesThePoolAndShowsItsPanel)
{
    TempFolder folder;
    Editor editor;
    editor.pooled (writeTone (folder, "p.wav", 600.0));
    // Pool index 0 is the sample just pooled, since the pool started empty.
    editor.panel (0).fillCell (0, 0, {}, 0);
    GuiTest::pump (20);
    // Discard answers the save choice that the new-instrument command asks for.
    editor.dialogs.saveChoices.push_back (UserDialogs::SaveChoice::discard);
    WindowDriver::invoke (*editor.main, CommandIds::newInstrument);
    EXPECT_EQ (editor.stack().panels.size(), 1);
    EXPECT_EQ (editor.panel (0).articulationName, "Articulation 1");
    EXPECT_EQ (WindowDriver::shownPanel (*editor.main), &editor.panel (0));
    // The same row as before is selected, which the list does not announce: the panel shows all the same.
    EXPECT_TRUE (paintedInWindow (*editor.main, *editor.panel (0).rows[0]->cells[0]));
    // Both the count and the items must be emptied.
    EXPECT_EQ (editor.main->sound().instrumentModel->wavePool.wavesCount, 0u);
    EXPECT_TRUE (editor.main->sound().instrumentModel->wavePool.items.empty());
}

// A probe laid over row 0 of the list counts the paints there. After the new instrument, the row's
// name changes from "Kit" to the default while row 0 stays selected, and the row must still be
// repainted.
TEST (MainCommands, NewInstrumentShowsTheNewNameInTheList)
{
    Editor editor;
    editor.panel (0).articulationName = "Kit";
    auto& list = WindowDriver::articulationList (*editor.main);
    RepaintProbe firstRow;
    list.addAndMakeVisible (firstRow);
    // getRowPosition with true gives the row's bounds relative to the list, which is the probe's
    // parent.
    firstRow.setBounds (list.getRowPosition (0, true));
    // Placing the window on the desktop gives it a peer, so paints really happen.
    editor.main->addToDesktop (0);
    editor.main->setVisible (true);
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return firstRow.paints > 0; }));
    // The window's first paints come in several rounds: wait for a quiet stretch.
    for (int before = -1; before != firstRow.paints;)
    {
        // Stops once a whole pump brings no new paint.
        before = firstRow.paints;
        GuiTest::pump (300);
    }

    // From here on, only paints caused by the new instrument are counted.
    firstRow.paints = 0;
    editor.dialogs.saveChoices.push_back (UserDialogs::SaveChoice::discard);
    WindowDriver::invoke (*editor.main, CommandIds::newInstrument);
    EXPECT_EQ (list.getSelectedRow(), 0);
    // One row before and after, selected both times: the list must be told that its text changed.
    EXPECT_TRUE (GuiTest::pumpUntil ([&] { return firstRow.paints > 0; }, 3000)) << "the row still shows \"Kit\"";
}

TEST (MainCommands, SelectedDirectoryPersistsAcrossARestart)
{
    TempFolder folder;
    {
        Editor editor;
        // The chooser returns the temp folder, and the browser's directory must follow it.
        editor.dialogs.files.push_back (folder.get());
        WindowDriver::invoke (*editor.main, CommandIds::selectDirectory);
        EXPECT_EQ (WindowDriver::files (*editor.main).currentDirectory, folder.get().getFullPathName());
        EXPECT_EQ (WindowDriver::files (*editor.main).currentDirectory, folder.get().getFullPathName());
    }
    // A second window reads the directory back when it starts, so the choice outlived the first
    // window.
    Editor restarted;
    EXPECT_EQ (WindowDriver::files (*restarted.main).currentDirectory, folder.get().getFullPathName());

    // Cancelling the chooser changes nothing.
    WindowDriver::invoke (*restarted.main, CommandIds::selectDirectory);
    EXPECT_EQ (WindowDriver::files (*restarted.main).currentDirectory, folder.get().getFullPathName());
}

TEST (MainCommands, SelectingAWaveInTheBrowserAuditionsIt)
{
    TempFolder folder;
    // An upper-case .WAV, one second long; the AIFF below is a tenth of a second.
    auto kick = folder.file ("kick.WAV");
    TestAudioFiles::write (kick, "wav", 44100.0, 1, 16, 44100, TestAudioFiles::sine (100.0, 44100.0));
    auto aiff = folder.file ("tom.aif");
    TestAudioFiles::write (aiff, "aiff", 44100.0, 1, 16, 4410, TestAudioFiles::sine (100.0, 44100.0));

    Editor editor;
    auto& main = *editor.main;
    WindowDriver::files (main).selectedFile = std::make_unique<juce::File> (kick);
    WindowDriver::button (main, "playOnSelect").setToggleState (false, juce::dontSendNotification);
    // The change message makes the window act on the selected file.
    WindowDriver::files (main).sendSynchronousChangeMessage();
    EXPECT_NE (main.sound().auditionSource.get(), nullptr); // loaded, not started
    EXPECT_FALSE (WindowDriver::button (main, "play").getToggleState());

    // With playOnSelect on, the same selection starts playback, and the play button shows it.
    WindowDriver::button (main, "playOnSelect").setToggleState (true, juce::dontSendNotification);
    WindowDriver::files (main).sendSynchronousChangeMessage();
    EXPECT_TRUE (WindowDriver::button (main, "play").getToggleState());
    EXPECT_EQ (WindowDriver::button (main, "play").getButtonText(), "PLAYING");

    // The pointer is kept to show that the AIFF selection replaced nothing.
    auto* before = main.sound().auditionSource.get();
    WindowDriver::files (main).selectedFile = std::make_unique<juce::File> (aiff);
    WindowDriver::files (main).sendSynchronousChangeMessage();
    EXPECT_EQ (main.sound().auditionSource.get(), before); // AIFF selections are not auditioned
}

#if ! JUCE_WINDOWS // Windows refuses to shorten a file another program holds open
TEST (MainCommands, ASampleWhoseOpenFileWasCutShortIsNeitherAuditionedNorPlayed)
{
    TempFolder folder;
    const auto file = folder.file ("kit.kci");
    {
        Editor editor;
        auto& panel = editor.panel (0);
        // A second: longer than the head that is kept in memory.
        const auto kick = folder.file ("Kick.wav");
        TestAudioFiles::write (kick, "wav", 44100.0, 1, 16, 44100, TestAudioFiles::sine (110.0, 44100.0));
        panel.fillCell (0, 0, {}, editor.pooled (kick));
        ASSERT_TRUE (editor.save (file));
    }

    Editor editor;
    editor.open (file);
    ASSERT_EQ (editor.dialogs.count ("message"), 0);
    // The reopened sample's pool index, read from the cell.
    const int index = editor.panel (0).rows[0]->cells[0]->waveIndex;
    ASSERT_GE (index, 0);
    auto& wave = *editor.main->sound().instrumentModel->wavePool.ReplyWaveData ((unsigned long) index);
    ASSERT_TRUE (wave.IsInFile()) << "the rest of the sample is read from the open file";
    // What the player would play of the panel, as the window hands it over.
    const auto playable = [&] {
        CInstrumentArticulation articulation;
        InstrumentTransfer::panelToArticulation (editor.panel (0), articulation);
        const auto program =
            PlayerProgram::fromArticulation (articulation, editor.main->sound().instrumentModel->wavePool);
        // Counts the cells across all layers of the program the player would get. It drops to 0
        // once the sample can no longer be read.
        size_t cells = 0;
        for (const auto& layer : program->layers)
            cells += layer.cells.size();
        return cells;
    };
    ASSERT_EQ (playable(), 1u);

    // Another program cuts the file short while it is open.
    ASSERT_EQ (truncate (file.getFullPathName().toRawUTF8(), 100), 0);

    // Asking to audition the sample fails, leaving no audition source and one message naming the
    // change.
    editor.main->sound().loadCompressedDataIntoTransport (index);
    EXPECT_EQ (editor.main->sound().auditionSource, nullptr);
    ASSERT_EQ (editor.dialogs.count ("message"), 1);
    EXPECT_TRUE (editor.dialogs.calls.back().message.contains ("changed by another program"))
        << editor.dialogs.calls.back().message;
    EXPECT_EQ (playable(), 0u) << "the player would play the head and then silence";
}
#endif

#if !JUCE_WINDOWS // Windows refuses to change a file another program holds open
TEST (MainCommands, AnOpenFileChangedBehindTheWindowIsToldOnceAndItsLongSampleIsLeftOutOfTheNextSave)
{
    const struct
    {
        const char* change;
        std::function<bool (const juce::File&)> apply;
    } changes[] = {
        {"cut short", [] (const juce::File& f) { return truncate (f.getFullPathName().toRawUTF8(), 3000) == 0; }},
        {"rewritten in place",
         [] (const juce::File& f)
         {
             // The same size, other bytes from the middle on, as an editor saving in place.
             juce::FileOutputStream out (f);
             // Seeks to the middle of the file and writes 1000 bytes over it. The stream must
             // open, and both steps must succeed.
             return out.openedOk() && out.setPosition (f.getSize() / 2) && out.writeRepeatedByte (0x5a, 1000);
         }},
    };
    // Each change runs in a fresh folder and window.
    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.change);
        TempFolder folder;
        const auto file = folder.file ("kit.kci");
        {
            Editor maker;
            // One row of three cells: the long kick, a short snare, and a hat that the reopened
            // editor later replaces.
            maker.setGrid (maker.panel (0), 1, 3);
            // A second: longer than the head kept in memory, so its rest is read from the file.
            const auto kick = folder.file ("Long Kick.wav");
            TestAudioFiles::write (kick, "wav", 44100.0, 1, 16, 44100, TestAudioFiles::sine (110.0, 44100.0));
            maker.panel (0).fillCell (0, 0, {}, maker.pooled (kick));
            maker.panel (0).fillCell (0, 1, {}, maker.pooled (writeTone (folder, "Short Snare.wav", 900.0)));
            maker.panel (0).fillCell (0, 2, {}, maker.pooled (writeTone (folder, "Old Hat.wav", 5000.0)));
            ASSERT_TRUE (maker.save (file));
        }

        Editor editor;
        editor.open (file);
        ASSERT_EQ (editor.dialogs.count ("message"), 0);
        auto& panel = editor.panel (0);
        const int longIndex = panel.rows[0]->cells[0]->waveIndex;
        ASSERT_GE (longIndex, 0);
        // Edits made before and after the change are all kept.
        panel.articulationName = "Edited";
        ASSERT_TRUE (change.apply (file));
        // Replaces Old Hat in cell 2 after the change, so the save holds a sample that was never
        // in the opened file.
        panel.fillCell (0, 2, {}, editor.pooled (writeTone (folder, "Dropped Tom.wav", 300.0)));

        // The window notices the change on its timer, not at once, so the loop is pumped until a
        // message appears.
        ASSERT_TRUE (GuiTest::pumpUntil ([&] { return editor.dialogs.count ("message") > 0; }))
            << "the window's timer never noticed the change";
        const auto told = editor.dialogs.calls.back().message;
        EXPECT_TRUE (told.contains ("\"Long Kick\"")) << told;
        EXPECT_FALSE (told.contains ("Short Snare")) << "a short sample is in memory whole";
        EXPECT_TRUE (told.contains ("first moments") && told.contains ("next save leaves them out")) << told;
        // Several more ticks: said once.
        GuiTest::pump (1000);
        EXPECT_EQ (editor.dialogs.count ("message"), 1);
        EXPECT_EQ (editor.stack().panels.size(), 1);
        EXPECT_EQ (panel.rows[0]->cells[0]->waveIndex, longIndex) << "the cell keeps its sample";

        const auto saved = folder.file ("saved.kci");
        editor.dialogs.files.push_back (saved);
        WindowDriver::invoke (*editor.main, CommandIds::saveInstrument);
        // Collects every message in order: [0] the timer's notice, [1] the warning before the
        // save, and [2] the report after it.
        std::vector<juce::String> messages;
        for (const auto& call : editor.dialogs.calls)
            if (call.kind == "message")
                messages.push_back (call.message);
        ASSERT_EQ (messages.size(), 3u) << "one before the save, one after it";
        const auto& before = messages[1];
        const auto& after = messages[2];
        EXPECT_TRUE (before.contains ("leaves out") && before.contains ("\"Long Kick\"")) << before;
        EXPECT_TRUE (after.contains ("saved without") && after.contains ("\"Long Kick\"") &&
                     after.contains ("saved empty"))
            << after;

        // Reads the saved file back. It must hold the name "Edited", an empty slot 0 where Long
        // Kick was, the unchanged snare in slot 1, the dropped tom in slot 2, and no pool entry
        // named Long Kick.
        CInstrument check (44100);
        ASSERT_TRUE (check.LoadCompressedInstrument (saved.getFullPathName().toRawUTF8())) << check.lastError;
        ASSERT_EQ (check.articulations.size(), 1u);
        EXPECT_EQ (check.articulations[0].name, "Edited");
        const auto& slots = check.articulations[0].layers.at (0).multyWaves;
        ASSERT_EQ (slots.size(), 3u);
        EXPECT_EQ (slots[0].waveIdx, kEmptyWaveIdx);
        EXPECT_EQ (check.wavePool.GetDisplayName (slots[1].waveIdx), "Short Snare");
        EXPECT_EQ (check.wavePool.GetDisplayName (slots[2].waveIdx), "Dropped Tom");
        for (uint32_t i = 0; i < check.wavePool.wavesCount; ++i)
            EXPECT_NE (check.wavePool.GetDisplayName (i), "Long Kick");
    }
}
#endif

#if !JUCE_WINDOWS // Windows refuses to change a file another program holds open
// The open file changes during the save itself, at the save's first progress report. The target is
// either the open file or older.kci, an earlier save named "Older". The failed save must leave the
// target byte-for-byte as it was, and the next save must leave the long sample out.
TEST (MainCommands, AnOpenFileChangedInTheMiddleOfASaveFailsItWholeAndTheNextSaveLeavesItsSampleOut)
{
    using OpenFileChanges::Change;
    const struct
    {
        Change change;
        bool overTheOpenFile; // else to a name that holds an older save
    } cases[] = {
        {Change::cutShort, false},
        {Change::rewrittenInPlace, false},
        {Change::cutToZero, true},
        {Change::rewrittenInPlace, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (OpenFileChanges::nameOf (c.change)) +
                      (c.overTheOpenFile ? ", over it" : ", elsewhere"));
        TempFolder folder;
        const auto file = folder.file ("kit.kci");
        const auto older = folder.file ("older.kci");
        {
            Editor maker;
            maker.setGrid (maker.panel (0), 1, 3);
            // Written in pool order: the short sample first, so that the long one, whose rest is
            // read from the open file, is written after the first report of progress.
            maker.panel (0).fillCell (0, 0, {}, maker.pooled (writeTone (folder, "Short Snare.wav", 900.0)));
            const auto kick = folder.file ("Long Kick.wav");
            TestAudioFiles::write (kick, "wav", 44100.0, 1, 16, 44100, TestAudioFiles::sine (110.0, 44100.0));
            maker.panel (0).fillCell (0, 1, {}, maker.pooled (kick));
            maker.panel (0).fillCell (0, 2, {}, maker.pooled (writeTone (folder, "Old Hat.wav", 5000.0)));
            ASSERT_TRUE (maker.save (file));
            maker.panel (0).articulationName = "Older";
            ASSERT_TRUE (maker.save (older));
        }
        // A copy of the file as saved, taken before the window opens it, for the slot check at the
        // end.
        const auto asOpened = folder.file ("as opened.kci");
        ASSERT_TRUE (file.copyFileTo (asOpened));

        Editor editor;
        editor.open (file);
        ASSERT_EQ (editor.dialogs.count ("message"), 0);
        auto& panel = editor.panel (0);
        panel.articulationName = "Edited";
        panel.fillCell (0, 2, {}, editor.pooled (writeTone (folder, "Dropped Tom.wav", 300.0)));

        const auto target = c.overTheOpenFile ? file : older;
        juce::MemoryBlock targetBefore;
        bool changed = false;
        // Runs on each progress report the save makes.
        editor.dialogs.onLongTaskProgress = [&] (double done)
        {
            // Acts once, at the first report before completion. It changes the open file, then
            // records the target; when the target is the open file itself, that records its
            // changed bytes.
            if (changed || done >= 1.0)
                return;
            changed = true;
            EXPECT_TRUE (OpenFileChanges::changeBehindTheProgram (c.change, file.getFullPathName().toStdString()));
            target.loadFileAsData (targetBefore);
        };
        // The save fails because the open file changed under it.
        EXPECT_FALSE (editor.save (target));
        ASSERT_TRUE (changed) << "the save never reported its progress";
        ASSERT_EQ (editor.dialogs.count ("message"), 1);
        const auto failed = editor.dialogs.calls.back().message;
        EXPECT_TRUE (failed.contains ("was not saved") && failed.contains ("\"Long Kick\"") &&
                     !failed.contains ("Short Snare") &&
                     failed.contains ("\"" + target.getFileName() + "\" is as it was") &&
                     failed.contains ("next save leaves them out") && failed.contains ("Every edit is kept"))
            << failed;
        juce::MemoryBlock targetAfter;
        target.loadFileAsData (targetAfter);
        EXPECT_TRUE (targetAfter == targetBefore) << "the file that was there stays as it was";
        // Only kit.kci, older.kci and the copy as opened remain, so the failed save left no file
        // beside the target.
        EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*.kci"),
                   3)
            << "no new file beside it";
        // The window's timer has nothing more to say: the save told of the change already.
        GuiTest::pump (1000);
        EXPECT_EQ (editor.dialogs.count ("message"), 1) << editor.dialogs.calls.back().message;

        // The edits are all in the window still: the second save writes them, without the sample.
        editor.dialogs.onLongTaskProgress = nullptr;
        editor.save (target);
        // Messages in order: [0] the failed save, [1] the warning before the second save, and [2]
        // its report.
        const auto said = editor.dialogs.messages();
        ASSERT_EQ (said.size(), 3u) << said.back();
        EXPECT_TRUE (said[1].contains ("leaves out") && said[1].contains ("\"Long Kick\"")) << said[1];
        EXPECT_TRUE (said[2].contains ("saved without") && said[2].contains ("\"Long Kick\"")) << said[2];
        // The second save holds the edits, with slot 1, Long Kick's slot, empty.
        EXPECT_EQ (SavedInstrumentCheck::slotNames (asOpened, target, 44100, "Edited", {"Long Kick"}),
                   (std::vector<std::string>{"Short Snare", "", "Dropped Tom"}));
    }
}
#endif

namespace
{
/** Every command the window's command manager ran, in order. */
struct InvokedCommands : juce::ApplicationCommandManagerListener
{
    // Records each command ID the manager reports, in invocation order.
    void applicationCommandInvoked (const juce::ApplicationCommandTarget::InvocationInfo& info) override
    {
        ids.add (info.commandID);
    }
    // Required by the listener interface; list changes are not recorded.
    void applicationCommandListChanged() override {}

    juce::Array<juce::CommandID> ids;
};
} // namespace

TEST (MainCommands, AButtonAndItsKeyRunTheSameCommand)
{
    struct Case
    {
        const char* button;
        juce::KeyPress key;
        juce::CommandID command;
        const char* chooser;
    };
    // commandModifier is Command on macOS and Ctrl elsewhere, so one key press gives the
    // platform's shortcut.
    const auto command = juce::ModifierKeys::commandModifier;
    const Case cases[] = {
        {"saveInstrument", juce::KeyPress ('s', command, 0), CommandIds::saveInstrument, "save"},
        {"openInstrument", juce::KeyPress ('o', command, 0), CommandIds::openInstrument, "open"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.button);
        Editor editor;
        auto& window = *editor.main;
        InvokedCommands invoked;
        // Listens to the window's command manager so that both routes can be compared by command
        // ID.
        window.commandManager().addListener (&invoked);

        // The click as the user's: the button's message, then the command it invokes.
        WindowDriver::button (window, c.button).triggerClick();
        GuiTest::flushMessages();
        GuiTest::flushMessages();
        // The key as the user's: through the window's peer, with nothing else focused.
        window.addToDesktop (0);
        ASSERT_NE (window.getPeer(), nullptr);
        // handleKeyPress returns true when the key press was used.
        EXPECT_TRUE (window.getPeer()->handleKeyPress (c.key));

        // One invocation per route, both of the same command.
        EXPECT_EQ (invoked.ids, juce::Array<juce::CommandID> ({c.command, c.command}));
        // Both reached the command itself: its chooser was asked twice (and cancelled).
        EXPECT_EQ (editor.dialogs.count (c.chooser), 2);
        // The listener is removed before it goes out of scope at the end of the iteration.
        window.commandManager().removeListener (&invoked);
    }
}
