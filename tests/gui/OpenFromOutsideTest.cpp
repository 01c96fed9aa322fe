// Instruments opened from outside the window: the file named on the command line, the file of
// a later start handed to the running window, and the recent files kept in the settings.
#include "CommandLineFile.h"
#include "GuiTestHelpers.h"
#include "InstanceHandoff.h"
#include "RecentInstruments.h"
#include "ScriptedDialogs.h"
#include "TestAudioFiles.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
using SaveChoice = UserDialogs::SaveChoice;
using TestAudioFiles::TempFolder;

/** The names a popup menu offers, in order. */
juce::StringArray itemsOf (const juce::PopupMenu& menu)
{
    juce::StringArray names;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        names.add (it.getItem().text);
    return names;
}

struct Fixture
{
    ScriptedDialogs dialogs;
    TempFolder folder;

    /** An instrument of one articulation of two rows, its top cell filled, saved at `name`. */
    juce::File savedInstrument (const juce::String& name)
    {
        const auto tone = folder.file ("tone.wav");
        if (! tone.existsAsFile())
            TestAudioFiles::write (tone, "wav", 44100.0, 1, 16, 2205, TestAudioFiles::sine (440.0, 44100.0));
        MainComponent main;
        auto& panel = *WindowDriver::shownPanel (main);
        panel.resizeGrid (2, 1);
        panel.rows[0]->cells[0]->itemDropped (
            { tone.getFullPathName().quoted(), &WindowDriver::files (main), { 5, 5 } });
        // Dropped files are read off the message thread.
        EXPECT_TRUE (WindowDriver::waitForDrops (main));
        const auto file = folder.file (name);
        dialogs.files.push_back (file);
        WindowDriver::invoke (main, CommandIds::saveInstrument);
        EXPECT_TRUE (file.existsAsFile());
        return file;
    }

    static bool showsSavedInstrument (MainComponent& main)
    {
        auto* panel = WindowDriver::shownPanel (main);
        return panel != nullptr && panel->numRows == 2 && panel->rows[0]->cells[0]->waveIndex != -1;
    }
};
} // namespace

TEST (OpenFromOutside, CommandLineNamesTheFile)
{
    const juce::File directory ("/work/songs");
    const struct
    {
        const char* line;
        juce::File expected;
    } cases[] = {
        { "/abs/drums.kci", juce::File ("/abs/drums.kci") },
        { "drums.kci", directory.getChildFile ("drums.kci") },
        { "sub/drums.kci", directory.getChildFile ("sub/drums.kci") },
        { "\"/with space/drums.kci\"", juce::File ("/with space/drums.kci") },
        { "-psn_0_123 /abs/b.kci", juce::File ("/abs/b.kci") },
        { "--verbose \"my kit.kci\"", directory.getChildFile ("my kit.kci") },
        { "file:///abs/c%20d.kci", juce::File ("/abs/c d.kci") },
        { "", juce::File() },
        { "   ", juce::File() },
        { "--verbose", juce::File() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        EXPECT_EQ (CommandLineFile::find (c.line, directory), c.expected);
    }

    // What a later start passes on reads back as the same file.
    EXPECT_EQ (CommandLineFile::find (CommandLineFile::forFile (juce::File ("/a b/c.kci")), directory),
               juce::File ("/a b/c.kci"));
}

TEST (OpenFromOutside, TheFileOnTheCommandLineOpens)
{
    Fixture fixture;
    const auto file = fixture.savedInstrument ("from shell.kci");

    MainComponent main;
    ASSERT_FALSE (Fixture::showsSavedInstrument (main));
    // As a shell passes it: relative to the directory it was started in, quoted for its space.
    EXPECT_TRUE (main.openFromCommandLine ("\"" + file.getFileName() + "\"", file.getParentDirectory()));
    EXPECT_TRUE (Fixture::showsSavedInstrument (main));
    EXPECT_FALSE (main.editHistory().hasUnsavedChanges());

    // A line naming no file, or a file that is not there, changes nothing; the latter says so.
    EXPECT_FALSE (main.openFromCommandLine ("", file.getParentDirectory()));
    const auto messages = fixture.dialogs.count ("message");
    EXPECT_FALSE (main.openFromCommandLine ("missing.kci", file.getParentDirectory()));
    EXPECT_EQ (fixture.dialogs.count ("message"), messages + 1);
    EXPECT_TRUE (Fixture::showsSavedInstrument (main));
}

TEST (OpenFromOutside, ALaterStartHandsItsFileToTheRunningWindowAfterAsking)
{
    Fixture fixture;
    const auto file = fixture.savedInstrument ("handed.kci");
    const auto requests = fixture.folder.file ("requests");

    // The running copy, wired as the application wires it.
    MainComponent main;
    InstanceHandoff running (requests);
    running.onCommandLine = [&main] (const juce::String& line) { main.openFromCommandLine (line); };
    running.startCollecting();
    WindowDriver::invoke (main, CommandIds::addArticulation); // unsaved work

    // A later start leaves its line; the running window asks about the unsaved work.
    InstanceHandoff later (requests);
    fixture.dialogs.saveChoices.push_back (SaveChoice::cancel);
    ASSERT_TRUE (later.passOn (CommandLineFile::forFile (file)));
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return fixture.dialogs.count ("savechanges") == 1; }));
    EXPECT_FALSE (Fixture::showsSavedInstrument (main)) << "Cancel keeps the work";

    fixture.dialogs.saveChoices.push_back (SaveChoice::discard);
    ASSERT_TRUE (later.passOn (CommandLineFile::forFile (file)));
    EXPECT_TRUE (GuiTest::pumpUntil ([&] { return Fixture::showsSavedInstrument (main); }));
    EXPECT_EQ (fixture.dialogs.count ("savechanges"), 2);
    EXPECT_EQ (requests.findChildFiles (juce::File::findFiles, false).size(), 0) << "handled lines are removed";
}

TEST (OpenFromOutside, LinesAreTakenInTheirOrderAndStaleOnesAreDropped)
{
    TempFolder folder;
    const auto requests = folder.file ("requests");
    InstanceHandoff later (requests);
    ASSERT_TRUE (later.passOn ("left by a copy that has ended"));

    InstanceHandoff running (requests);
    juce::StringArray received;
    running.onCommandLine = [&received] (const juce::String& line) { received.add (line); };
    running.startCollecting();
    running.collect();
    EXPECT_TRUE (received.isEmpty()) << "a line from before this copy started is not opened now";

    for (const auto* line : { "first", "second", "\"third one\"" })
    {
        ASSERT_TRUE (later.passOn (line));
        juce::Thread::sleep (2); // distinct times, as separate starts have
    }
    // A line still being written is not read.
    ASSERT_TRUE (requests.getChildFile ("zzzz.part").replaceWithText ("half"));
    running.collect();
    EXPECT_EQ (received, juce::StringArray ({ "first", "second", "\"third one\"" }));
    running.collect();
    EXPECT_EQ (received.size(), 3);
}

TEST (OpenFromOutside, RecentInstrumentsAreOfferedAndKeptInTheSettings)
{
    Fixture fixture;
    const auto first = fixture.savedInstrument ("first.kci");
    const auto second = fixture.savedInstrument ("second.kci");
    const auto gone = fixture.savedInstrument ("gone.kci");
    ASSERT_TRUE (gone.deleteFile());

    {
        MainComponent main;
        ASSERT_TRUE (main.openFromCommandLine (CommandLineFile::forFile (first)));
        WindowDriver::invoke (main, CommandIds::newInstrument);
        ASSERT_FALSE (Fixture::showsSavedInstrument (main));

        // Saved files count as recent too; the newest comes first; a vanished one is not offered.
        juce::StringArray offered;
        fixture.dialogs.onMenu = [&offered] (const juce::PopupMenu& menu)
        {
            offered = itemsOf (menu);
            return RecentInstruments::kFirstItemId + 1; // the second entry
        };
        WindowDriver::invoke (main, CommandIds::openRecent);
        ASSERT_GE (offered.size(), 2) << offered.joinIntoString (" | ");
        EXPECT_EQ (offered[0], first.getFullPathName());
        EXPECT_EQ (offered[1], second.getFullPathName());
        EXPECT_FALSE (offered.contains (gone.getFullPathName()));
        EXPECT_TRUE (Fixture::showsSavedInstrument (main));
    }

    // The next start offers them again, from the settings file; its button runs the command.
    MainComponent next;
    juce::StringArray offered;
    fixture.dialogs.onMenu = [&offered] (const juce::PopupMenu& menu)
    {
        offered = itemsOf (menu);
        return 0;
    };
    WindowDriver::button (next, "openRecent").triggerClick();
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return ! offered.isEmpty(); }));
    EXPECT_EQ (offered[0], second.getFullPathName());
    EXPECT_EQ (offered[1], first.getFullPathName());
}
