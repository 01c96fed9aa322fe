// The user's work is guarded: unsaved changes are asked about, every edit can be undone and
// redone, the shortcuts work, and the list, the shown panel and the current articulation agree.
#include "ArtListBox.h"
#include "Articulation.h"
#include "FileBrowser.h"
#include "GuiTestHelpers.h"
#include "Instrument.h"
#include "ScriptedDialogs.h"
#include "TestAudioFiles.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>

namespace
{
using TestAudioFiles::TempFolder;
using SaveChoice = UserDialogs::SaveChoice;

// Each test gets a fresh main window over scripted dialogs and a temporary folder. Queued files,
// save choices and answers are consumed by the dialogs in order, and every dialog shown is
// recorded in calls. Both members are declared before main, so they outlive it.
struct Editor
{
    ScriptedDialogs dialogs;
    TempFolder folder;
    std::unique_ptr<MainComponent> main = std::make_unique<MainComponent>();

    // The articulation panels are reached through the main component, indexed like the
    // articulation list.
    Instrument& stack() { return main->articulationPanels().stack(); }
    Articulation& panel (int i) { return *stack().panels[i]; }
    int panels() { return stack().panels.size(); }
    // Counts only the save-changes questions recorded so far.
    int asked() { return dialogs.count ("savechanges"); }

    // Writes 2205 mono 16-bit frames of a sine at 44.1 kHz, that is 50 ms. The file is written
    // only when missing, so a name used twice refers to the same file.
    juce::File tone (const juce::String& name, double frequency = 440.0)
    {
        auto file = folder.file (name);
        if (! file.existsAsFile())
            TestAudioFiles::write (file, "wav", 44100.0, 1, 16, 2205, TestAudioFiles::sine (frequency, 44100.0));
        return file;
    }

    /** A drop from the browser, as the user makes it. */
    void drop (int slot, const juce::StringArray& names)
    {
        // Quoted full paths joined by spaces form the drop description, and the file browser is
        // given as the source, as in a real drag from it.
        juce::StringArray quoted;
        for (const auto& name : names)
            quoted.add (tone (name).getFullPathName().quoted());
        auto& p = *WindowDriver::shownPanel (*main);
        // Maps the slot row-major on the panel in front, for example slot 3 with two columns is
        // row 1, column 1.
        auto* cell = p.rows[slot / p.numColumns]->cells[slot % p.numColumns];
        cell->itemDropped ({quoted.joinIntoString (" "), &WindowDriver::files (*main), {5, 5}});
        // Loading dropped files finishes asynchronously, so the helper waits for it.
        EXPECT_TRUE (WindowDriver::waitForDrops (*main));
    }

    int wave (int slot)
    {
        auto& p = *WindowDriver::shownPanel (*main);
        // Returns -1 for an empty cell, as the checks in these tests use it.
        return p.rows[slot / p.numColumns]->cells[slot % p.numColumns]->waveIndex;
    }

    bool press (int key, juce::ModifierKeys mods = {})
    {
        // Returns whether the window's key handling took the press.
        return WindowDriver::press (*main, juce::KeyPress (key, mods, 0));
    }

    /** The list's selection, the panel in front and the current articulation name one panel. */
    void expectInStep (int row)
    {
        EXPECT_EQ (WindowDriver::articulationList (*main).getSelectedRow(), row);
        // The row must exist before it is used below as an index into the panels and viewports.
        ASSERT_TRUE (juce::isPositiveAndBelow (row, panels()));
        EXPECT_EQ (WindowDriver::shownPanel (*main), &panel (row));
        auto* front = stack().viewports[row];
        EXPECT_TRUE (front->isVisible());
        // Only the selected articulation's viewport may be visible.
        for (int i = 0; i < panels(); ++i)
            EXPECT_EQ (stack().viewports[i]->isVisible(), i == row) << "panel " << i;
    }
};

// Command maps to Ctrl on Windows and Linux and to Cmd on macOS.
const auto command = juce::ModifierKeys::commandModifier;
} // namespace

// Every action is run for every answer to the save question, each time in a fresh editor.
TEST (EditGuard, ActionsThatReplaceTheInstrumentAskAboutUnsavedChanges)
{
    struct Action
    {
        const char* name;
        std::function<void (Editor&, const juce::File& kci)> run;
        std::function<bool (Editor&)> replaced; // did the action replace the instrument?
    };
    const Action actions[] = {
        {"New Instrument",
         [] (Editor& e, const juce::File&) { WindowDriver::invoke (*e.main, CommandIds::newInstrument); },
         [] (Editor& e) { return e.panels() == 1 && e.wave (0) == -1; }},
        {"Open Instrument",
         [] (Editor& e, const juce::File& kci)
         {
             // The open chooser takes the next queued file.
             e.dialogs.files.push_back (kci);
             WindowDriver::invoke (*e.main, CommandIds::openInstrument);
         },
         [] (Editor& e) { return e.panels() == 1 && e.panel (0).articulationName == "On disk"; }},
        {"double-click on a .kci",
         [] (Editor& e, const juce::File& kci)
         {
             // What the browser announces after a double-click on the file's row.
             WindowDriver::files (*e.main).doubleClickedFile = std::make_unique<juce::File> (kci);
             WindowDriver::files (*e.main).selectedFile.reset();
             WindowDriver::files (*e.main).sendSynchronousChangeMessage();
             GuiTest::pump (30);
         },
         [] (Editor& e) { return e.panels() == 1 && e.panel (0).articulationName == "On disk"; }},
    };

    for (const auto& action : actions)
    {
        SCOPED_TRACE (action.name);
        for (auto answer : { SaveChoice::cancel, SaveChoice::discard, SaveChoice::save })
        {
            SCOPED_TRACE ((int) answer);
            Editor editor;
            auto kci = editor.folder.file ("disk.kci");
            {
                // The file on disk holds one articulation named On disk; the model is dropped once
                // the file is written.
                CInstrument model (44100);
                model.articulations.resize (1);
                model.articulations[0].name = "On disk";
                ASSERT_TRUE (model.ConvertInstrument (kci.getFullPathName().toRawUTF8()));
            }

            // Nothing changed yet: no question.
            editor.dialogs.files.push_back (kci);
            action.run (editor, kci);
            EXPECT_EQ (editor.asked(), 0);
            // New Instrument gives a clean starting point before the edit below.
            WindowDriver::invoke (*editor.main, CommandIds::newInstrument);

            // A dropped file is the unsaved change the question is about.
            editor.drop (0, { "kick.wav" });
            ASSERT_NE (editor.wave (0), -1);
            editor.dialogs.saveChoices.push_back (answer);
            const auto savedTo = editor.folder.file ("work.kci");
            if (answer == SaveChoice::save)
                editor.dialogs.files.push_front (savedTo);
            action.run (editor, kci);
            EXPECT_EQ (editor.asked(), 1);
            const auto question = std::find_if (editor.dialogs.calls.begin(), editor.dialogs.calls.end(),
                                                [] (const auto& call) { return call.kind == "savechanges"; });
            ASSERT_NE (question, editor.dialogs.calls.end());
            EXPECT_EQ (question->message, "Save changes to the instrument?");
            if (answer == SaveChoice::cancel)
            {
                EXPECT_FALSE (action.replaced (editor)) << "Cancel leaves everything as it was";
                EXPECT_NE (editor.wave (0), -1);
            }
            else
            {
                EXPECT_TRUE (action.replaced (editor));
            }
            // Only the Save answer writes the instrument.
            EXPECT_EQ (savedTo.existsAsFile(), answer == SaveChoice::save);
        }
    }
}

TEST (EditGuard, ASaveThatIsCancelledOrFailsAbortsTheAction)
{
    Editor editor;
    editor.drop (0, { "kick.wav" });
    // Save chosen, then the save chooser cancelled: the instrument stays.
    editor.dialogs.saveChoices.push_back (SaveChoice::save);
    WindowDriver::invoke (*editor.main, CommandIds::newInstrument);
    EXPECT_NE (editor.wave (0), -1);

    // Save chosen into a folder that does not exist: the failure is told, the instrument stays.
    editor.dialogs.saveChoices.push_back (SaveChoice::save);
    editor.dialogs.files.push_back (editor.folder.file ("missing/folder/x.kci"));
    WindowDriver::invoke (*editor.main, CommandIds::newInstrument);
    EXPECT_NE (editor.wave (0), -1);
    // The failed save shows exactly one message.
    EXPECT_EQ (editor.dialogs.count ("message"), 1);

    // Quit asks too; Cancel keeps the program running.
    editor.main->requestQuit();
    // The third question: the two New attempts asked once each, and with no answer queued the quit
    // stops there.
    EXPECT_EQ (editor.asked(), 3);
}

TEST (EditGuard, EveryKindOfEditIsUndoneAndRedoneAsOneStep)
{
    struct Edit
    {
        const char* name;
        // setUp runs before the history reset, so only make forms the step.
        std::function<void (Editor&)> setUp; // not part of the step
        std::function<void (Editor&)> make;
    };
    const auto nothing = [] (Editor&) {};
    const Edit edits[] = {
        {"a drop of three files", [] (Editor& e) { e.panel (0).resizeGrid (2, 3); },
         [] (Editor& e) {
             // Three files dropped on slot 1 of a 2 by 3 grid fill several cells in one drop.
             e.drop (1, {"a.wav", "b.wav", "c.wav"});
         }},
        {"a cell swap",
         [] (Editor& e)
         {
             e.panel (0).resizeGrid (1, 2);
             e.drop (0, {"a.wav"});
         },
         [] (Editor& e)
         {
             auto* source = e.panel (0).rows[0]->cells[0];
             // A drop whose source is another cell and whose description is empty swaps the two
             // cells.
             e.panel (0).rows[0]->cells[1]->itemDropped ({{}, source, {5, 5}});
         }},
        {"Alt-click emptying", [] (Editor& e) { e.drop (0, {"a.wav"}); },
         [] (Editor& e)
         {
             // The queued true confirms the question that Alt-click asks before emptying.
             e.dialogs.answers.push_back (true);
             GuiTest::click (*e.panel (0).rows[0]->cells[0], {20.0f, 20.0f}, juce::ModifierKeys::altModifier);
         }},
        {"ROWS", nothing,
         [] (Editor& e)
         {
             e.panel (0).rowsBox->setValue (6.0f, true);
             GuiTest::pump (30);
         }},
        {"COLUMNS", nothing,
         [] (Editor& e)
         {
             e.panel (0).columnsBox->setValue (3.0f, true);
             GuiTest::pump (30);
         }},
        {"a velocity box", nothing,
         [] (Editor& e)
         {
             e.panel (0).velocityBoxes[1]->setValue (50.0f, true);
             GuiTest::pump (30);
         }},
        {"Auto", [] (Editor& e) { e.panel (0).velocityBoxes[1]->setValue (50.0f, false); },
         [] (Editor& e) { e.panel (0).buttonClicked (e.panel (0).autoButton.get()); }},
        {"Insert Row", nothing,
         [] (Editor& e)
         {
             e.panel (0).insertRow (1);
             e.panel (0).refreshGrid();
         }},
        {"Delete Row", nothing, [] (Editor& e) { e.panel (0).deleteRow (1); }},
        {"a preset choice", nothing,
         [] (Editor& e)
         {
             auto& combo = *e.panel (0).presetCombo.get();
             ASSERT_GT (combo.getNumItems(), 1);
             // The last preset is chosen with synchronous notification, so it applies before the
             // capture.
             combo.setSelectedItemIndex (combo.getNumItems() - 1, juce::sendNotificationSync);
         }},
        {"NEW", nothing, [] (Editor& e) { WindowDriver::invoke (*e.main, CommandIds::addArticulation); }},
        {"DEL",
         [] (Editor& e)
         {
             WindowDriver::invoke (*e.main, CommandIds::addArticulation);
             WindowDriver::articulationList (*e.main).selectRow (0);
             e.drop (0, {"a.wav"});
         },
         [] (Editor& e) { WindowDriver::invoke (*e.main, CommandIds::deleteArticulation); }},
        {"moving an articulation", [] (Editor& e) { WindowDriver::invoke (*e.main, CommandIds::addArticulation); },
         [] (Editor& e) { WindowDriver::invoke (*e.main, CommandIds::moveArticulationUp); }},
        {"a rename", nothing,
         [] (Editor& e)
         {
             auto& list = WindowDriver::articulationList (*e.main);
             // The hit must be a row component, not the list itself, or the double-click would not
             // start a rename.
             auto* component = list.getComponentAt (list.getRowPosition (0, true).getCentre());
             ASSERT_NE (component, &list);
             GuiTest::doubleClick (*component, {20.0f, 5.0f});
             // Synchronous notification commits the new name before the capture.
             WindowDriver::articulationList (*e.main).renameLabel->setText ("Snares", juce::sendNotificationSync);
         }},
    };

    for (const auto& edit : edits)
    {
        SCOPED_TRACE (edit.name);
        Editor editor;
        edit.setUp (editor);
        GuiTest::pump (30);
        // Resetting marks the state after setUp as saved, which is why undo must bring back no
        // unsaved changes.
        editor.main->editHistory().reset();
        const auto before = editor.main->editHistory().capture();
        edit.make (editor);
        const auto after = editor.main->editHistory().capture();
        // Fails early when an edit leaves the captured panels unchanged, since the undo checks
        // would then prove nothing.
        ASSERT_TRUE (before.panels != after.panels) << "the edit changed nothing";
        EXPECT_TRUE (editor.main->editHistory().hasUnsavedChanges());

        // Ctrl+Z takes the whole edit back in one step; Ctrl+Shift+Z and Ctrl+Y redo it.
        editor.press ('z', command);
        EXPECT_TRUE (editor.main->editHistory().capture().panels == before.panels);
        EXPECT_FALSE (editor.main->editHistory().hasUnsavedChanges());
        editor.press ('z', command | juce::ModifierKeys::shiftModifier);
        EXPECT_TRUE (editor.main->editHistory().capture().panels == after.panels);
        editor.press ('z', command);
        EXPECT_TRUE (editor.main->editHistory().capture().panels == before.panels);
        editor.press ('y', command);
        EXPECT_TRUE (editor.main->editHistory().capture().panels == after.panels);
        // After the redo, no further step exists.
        EXPECT_FALSE (editor.main->editHistory().canRedo());
        // Undo and redo must leave the panel in front matching the list's selection.
        EXPECT_EQ (WindowDriver::shownPanel (*editor.main),
                   editor.stack().panels[WindowDriver::articulationList (*editor.main).getSelectedRow()]);
    }
}

TEST (EditGuard, UndoingADelBringsTheArticulationBackWithItsCells)
{
    Editor editor;
    WindowDriver::invoke (*editor.main, CommandIds::addArticulation);
    WindowDriver::invoke (*editor.main, CommandIds::addArticulation);
    WindowDriver::articulationList (*editor.main).selectRow (1);
    GuiTest::pump (20);
    editor.panel (1).articulationName = "Snares";
    editor.drop (0, { "snare.wav" });
    // The wave index is noted so the restored cell can be compared with it.
    const int snare = editor.wave (0);
    ASSERT_NE (snare, -1);
    // The state before the DEL counts as saved.
    editor.main->editHistory().reset();

    WindowDriver::invoke (*editor.main, CommandIds::deleteArticulation);
    ASSERT_EQ (editor.panels(), 2);
    EXPECT_TRUE (editor.main->editHistory().hasUnsavedChanges());

    ASSERT_TRUE (editor.main->editHistory().canUndo());
    WindowDriver::invoke (*editor.main, CommandIds::undo);
    ASSERT_EQ (editor.panels(), 3);
    EXPECT_EQ (editor.panel (1).articulationName, "Snares");
    EXPECT_EQ (editor.panel (1).rows[0]->cells[0]->waveIndex, snare);
    // Undo restores the cell's shown text as well as its wave index.
    EXPECT_TRUE (editor.panel (1).rows[0]->cells[0]->displayText.startsWith ("snare (Ampl:"));
    editor.expectInStep (1);
    EXPECT_FALSE (editor.main->editHistory().hasUnsavedChanges()) << "back where it was saved";
}

TEST (EditGuard, UndoAndRedoShowTheArticulationTheEditWasMadeIn)
{
    Editor editor;
    WindowDriver::invoke (*editor.main, CommandIds::addArticulation);
    WindowDriver::invoke (*editor.main, CommandIds::addArticulation);
    // Two adds leave the last row selected, and the reset makes this the saved state.
    editor.main->editHistory().reset(); // with the last row selected, as an opened instrument

    // The user looks at other articulations first: no step to undo, however many.
    for (int row : { 0, 2, 1 })
    {
        WindowDriver::articulationList (*editor.main).selectRow (row);
        GuiTest::pump (20);
    }
    // Changing the selection alone never records a step.
    EXPECT_FALSE (editor.main->editHistory().canUndo());

    editor.drop (0, { "kick.wav" });
    GuiTest::pump (20);
    ASSERT_NE (editor.wave (0), -1);
    ASSERT_TRUE (editor.main->editHistory().canUndo());

    WindowDriver::invoke (*editor.main, CommandIds::undo);
    // The drop went into articulation 1, so undo and redo bring that one to the front again.
    editor.expectInStep (1);
    EXPECT_EQ (editor.panel (1).rows[0]->cells[0]->waveIndex, -1);

    WindowDriver::invoke (*editor.main, CommandIds::redo);
    editor.expectInStep (1);
    EXPECT_NE (editor.panel (1).rows[0]->cells[0]->waveIndex, -1);
}

TEST (EditGuard, DelUpAndDownKeepListPanelAndCurrentInStep)
{
    // Every command is tried at every position of three articulations, each time in a fresh
    // editor.
    for (int position = 0; position < 3; ++position)
    {
        SCOPED_TRACE ("position " + juce::String (position));
        for (const char* command : { "DEL", "up", "down" })
        {
            SCOPED_TRACE (command);
            Editor editor;
            WindowDriver::invoke (*editor.main, CommandIds::addArticulation);
            WindowDriver::invoke (*editor.main, CommandIds::addArticulation);
            // The user clicks another row first, then the one to act on.
            WindowDriver::articulationList (*editor.main).selectRow ((position + 1) % 3);
            GuiTest::pump (20);
            WindowDriver::articulationList (*editor.main).selectRow (position);
            GuiTest::pump (20);

            int expected = position;
            if (command == std::string ("DEL"))
            {
                WindowDriver::invoke (*editor.main, CommandIds::deleteArticulation);
                // After a delete two articulations remain, so the last valid index is 1. A move
                // keeps its target within 0 to 2.
                expected = juce::jmin (position, 1);
            }
            else if (command == std::string ("up"))
            {
                WindowDriver::invoke (*editor.main, CommandIds::moveArticulationUp);
                expected = juce::jmax (0, position - 1);
            }
            else
            {
                WindowDriver::invoke (*editor.main, CommandIds::moveArticulationDown);
                expected = juce::jmin (2, position + 1);
            }
            editor.expectInStep (expected);
            // Checked again after pumping, so no queued message moves the selection back.
            GuiTest::pump (30);
            editor.expectInStep (expected);
        }
    }
}

TEST (EditGuard, Shortcuts)
{
    Editor editor;
    editor.panel (0).resizeGrid (1, 2);
    editor.drop (0, { "kick.wav" });
    editor.drop (1, { "hat.wav" });

    // Delete empties the cell clicked last.
    editor.panel (0).playOnClickToggle->setToggleState (false, juce::dontSendNotification);
    GuiTest::click (*editor.panel (0).rows[0]->cells[1], { 20.0f, 20.0f });
    // The second cell was clicked last, so only it is emptied.
    editor.press (juce::KeyPress::deleteKey);
    EXPECT_EQ (editor.wave (1), -1);
    EXPECT_NE (editor.wave (0), -1);

    // Space starts and stops the audition.
    const bool playing = WindowDriver::button (*editor.main, "play").getToggleState();
    editor.press (juce::KeyPress::spaceKey);
    EXPECT_NE (WindowDriver::button (*editor.main, "play").getToggleState(), playing);
    editor.press (juce::KeyPress::spaceKey);
    EXPECT_EQ (WindowDriver::button (*editor.main, "play").getToggleState(), playing);

    // Ctrl+S saves through the chooser; Ctrl+O opens through it.
    const auto file = editor.folder.file ("keys.kci");
    editor.dialogs.files.push_back (file);
    editor.press ('s', command);
    // The chooser took the queued file, and the save marks the history clean.
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_FALSE (editor.main->editHistory().hasUnsavedChanges());
    WindowDriver::invoke (*editor.main, CommandIds::addArticulation);
    // The articulation added after the save is an unsaved change, so the queued discard answers
    // the question and the open proceeds.
    editor.dialogs.saveChoices.push_back (SaveChoice::discard);
    editor.dialogs.files.push_back (file);
    editor.press ('o', command);
    // The opened file was saved with one articulation.
    EXPECT_EQ (editor.panels(), 1);

}

TEST (EditGuard, DeleteEmptiesTheCellClickedLastWhereverTheFocusIs)
{
    Editor editor;
    editor.panel (0).resizeGrid (1, 2);
    editor.drop (0, { "kick.wav" });
    editor.drop (1, { "hat.wav" });
    editor.panel (0).playOnClickToggle->setToggleState (false, juce::dontSendNotification);
    WindowDriver::invoke (*editor.main, CommandIds::addArticulation);
    auto& list = WindowDriver::articulationList (*editor.main);
    list.selectRow (0);
    // Queued messages are flushed so the selection has reached the panels before the check.
    GuiTest::flushMessages();
    editor.expectInStep (0);

    // With the list focused, Delete and Backspace empty the cell clicked last, as elsewhere;
    // the articulation stays, and nothing is asked.
    GuiTest::click (*editor.panel (0).rows[0]->cells[1], { 20.0f, 20.0f });
    EXPECT_TRUE (list.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_EQ (editor.wave (1), -1);
    EXPECT_NE (editor.wave (0), -1);
    GuiTest::click (*editor.panel (0).rows[0]->cells[0], { 20.0f, 20.0f });
    EXPECT_TRUE (list.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_EQ (editor.wave (0), -1);
    EXPECT_EQ (editor.panels(), 2);
    EXPECT_EQ (editor.dialogs.count ("okcancel"), 0);

    // So does the file browser with a file selected, a list that would otherwise keep both
    // keys to itself.
    auto& files = WindowDriver::files (*editor.main);
    // The folder already holds the files written for the drops, so the browser lists more than one
    // row.
    files.SetCurrentDir (editor.folder.get().getFullPathName());
    ASSERT_GT (files.getNumRows(), 1);
    files.selectRow (1);
    for (const int key : { juce::KeyPress::deleteKey, juce::KeyPress::backspaceKey })
    {
        editor.drop (1, { "hat.wav" });
        GuiTest::click (*editor.panel (0).rows[0]->cells[1], { 20.0f, 20.0f });
        ASSERT_NE (editor.wave (1), -1);
        // The key sent to the browser empties the cell clicked last and reports itself handled.
        EXPECT_TRUE (files.keyPressed (juce::KeyPress (key)));
        EXPECT_EQ (editor.wave (1), -1) << (key == juce::KeyPress::deleteKey ? "Delete" : "Backspace");
    }

    // A whole articulation goes by DEL alone, without a question; Ctrl+Z brings it back.
    WindowDriver::invoke (*editor.main, CommandIds::deleteArticulation);
    EXPECT_EQ (editor.panels(), 1);
    EXPECT_EQ (editor.dialogs.count ("okcancel"), 0);
    EXPECT_TRUE (editor.press ('z', command));
    EXPECT_EQ (editor.panels(), 2);
}

TEST (EditGuard, AnAppendedKciThatExistsIsReplacedOnlyWhenConfirmed)
{
    Editor editor;
    const auto existing = editor.folder.file ("trial2.kci");
    ASSERT_TRUE (existing.replaceWithText ("keep me"));

    for (bool replace : { false, true })
    {
        SCOPED_TRACE (replace ? "replace" : "keep");
        // The name is queued without an extension. Saving adds .kci, which hits the existing file
        // and raises the question.
        editor.dialogs.files.push_back (editor.folder.file ("trial2"));
        editor.dialogs.answers.push_back (replace);
        WindowDriver::invoke (*editor.main, CommandIds::saveInstrument);
        // Searches from the newest call, so each pass sees its own question.
        const auto question = std::find_if (editor.dialogs.calls.rbegin(), editor.dialogs.calls.rend(),
                                            [] (const auto& call) { return call.kind == "okcancel"; });
        ASSERT_NE (question, editor.dialogs.calls.rend());
        EXPECT_TRUE (question->message.contains ("trial2.kci"));
        // The old text survives only when the answer is false.
        EXPECT_EQ (existing.loadFileAsString() == "keep me", ! replace);
    }
}

TEST (EditGuard, AltClickOnTheVolumeSliderResetsItToZeroDecibels)
{
    Editor editor;
    // The slider needs real bounds before it can be clicked.
    editor.main->setBounds (0, 0, 800, 627);
    auto& slider = WindowDriver::volume (*editor.main);
    slider.setValue (0.25, juce::sendNotificationSync);
    // The modifier state reads Alt for the whole click, not only in the event itself.
    GuiTest::ScopedModifiers alt (juce::ModifierKeys::altModifier);
    GuiTest::click (slider, { 10.0f, (float) slider.getHeight() / 2.0f }, juce::ModifierKeys::altModifier);
    // A gain of 1.0 is 0 dB, which the label shows.
    EXPECT_DOUBLE_EQ (slider.getValue(), 1.0);
    EXPECT_EQ (WindowDriver::label (*editor.main, "gain").getText(), "0dB");
}

TEST (EditGuard, CancelledLongOpenAndSaveLeaveEverythingAsItWas)
{
    Editor editor;
    editor.drop (0, { "kick.wav" });
    const auto file = editor.folder.file ("other.kci");
    {
        CInstrument model (44100);
        model.articulations.resize (3);
        ASSERT_TRUE (model.ConvertInstrument (file.getFullPathName().toRawUTF8()));
    }
    // The file's content is kept so the cancelled save can be checked against it.
    const auto before = file.loadFileAsString();

    // Open, cancelled while it runs: the editor keeps its instrument and says nothing.
    editor.dialogs.saveChoices.push_back (SaveChoice::discard);
    editor.dialogs.files.push_back (file);
    editor.dialogs.cancelLongTask = true;
    WindowDriver::invoke (*editor.main, CommandIds::openInstrument);
    // The open ran as one long task, which the queued flag cancels.
    EXPECT_EQ (editor.dialogs.count ("task"), 1);
    EXPECT_EQ (editor.panels(), 1);
    EXPECT_NE (editor.wave (0), -1);
    EXPECT_EQ (editor.dialogs.count ("message"), 0);

    // Save over it, cancelled: the old file stays.
    editor.dialogs.files.push_back (file);
    editor.dialogs.cancelLongTask = true;
    WindowDriver::invoke (*editor.main, CommandIds::saveInstrument);
    EXPECT_EQ (file.loadFileAsString(), before);
    EXPECT_EQ (editor.dialogs.count ("message"), 0);
    // A cancelled save leaves the history unsaved.
    EXPECT_TRUE (editor.main->editHistory().hasUnsavedChanges());
}

TEST (EditGuard, FailedOpenAndSaveSayWhy)
{
    Editor editor;
    // The file named here was never written, so the open has nothing to read.
    editor.dialogs.files.push_back (editor.folder.file ("missing.kci"));
    WindowDriver::invoke (*editor.main, CommandIds::openInstrument);
    ASSERT_EQ (editor.dialogs.count ("message"), 1);
    EXPECT_TRUE (editor.dialogs.calls.back().message.contains ("does not exist")) << editor.dialogs.calls.back().message;

    // Saving into a folder that does not exist fails, and the message names the folder.
    editor.dialogs.files.push_back (editor.folder.file ("no/such/folder/x.kci"));
    WindowDriver::invoke (*editor.main, CommandIds::saveInstrument);
    ASSERT_EQ (editor.dialogs.count ("message"), 2);
    EXPECT_TRUE (editor.dialogs.calls.back().message.contains ("folder")) << editor.dialogs.calls.back().message;
}
