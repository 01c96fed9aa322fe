/*
 * Tests a list-box file browser by driving it as a user would. Construction lists "/" at once;
 * each test then points the browser at a temporary folder with SetCurrentDir and reads back its
 * rows, icons, selection and change messages. The helpers turn row numbers into names, where row 0
 * is ".." when hasParentRow is set. They also find the row component under a row's centre, so
 * clicks take JUCE's own mouse path. Change messages arrive asynchronously, so tests pump the
 * message loop before counting them. Listing changes the process working directory, so a restorer
 * member puts it back after each test.
 */
#include "GuiFixtures.h"
#include "FileBrowser.h"
#include "GuiTestHelpers.h"
#include "TestAudioFiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using GuiTest::ChangeCounter;

/** Listing sets the working folder; every test gets the original one back. */
struct WorkingDirectoryRestorer
{
    // Members are destroyed in reverse order, so this runs after the browser and the temporary
    // folder are gone. The next test therefore starts in the folder that was current before this
    // one.
    ~WorkingDirectoryRestorer() { saved.setAsCurrentWorkingDirectory(); }
    // Captured when the fixture is built, before the browser lists "/" and moves the working
    // directory.
    juce::File saved = juce::File::getCurrentWorkingDirectory();
};

class FileBrowserTest : public ::testing::Test
{
protected:
    // The bounds and visibility let getComponentAt find row components by position; the 480-pixel
    // height is also what the scroll bar test measures against.
    FileBrowserTest()
    {
        browser.setBounds (0, 0, 170, 480);
        browser.setVisible (true);
        browser.setBrowserForEditor (true);
        // From here on, each change message the browser delivers adds one to changes.count.
        browser.addChangeListener (&changes);
    }

    // Creates an empty file in the temporary folder. A failure is recorded without stopping the
    // test, naming the path, and the File is returned either way.
    juce::File makeFile (const juce::String& relativePath) const
    {
        auto file = folder.file (relativePath);
        EXPECT_TRUE (file.create().wasOk()) << relativePath;
        return file;
    }

    juce::File makeFolder (const juce::String& relativePath) const
    {
        auto dir = folder.file (relativePath);
        EXPECT_TRUE (dir.createDirectory().wasOk()) << relativePath;
        return dir;
    }

    // Row 0 shows as ".." when hasParentRow is set, because that entry holds an empty File with no
    // name. Other rows give their bare file name. For example, a folder holding only a.wav gives {
    // "..", "a.wav" }.
    std::vector<juce::String> rowNames() const
    {
        std::vector<juce::String> names;
        // Bounded by entries.size(), which the first test checks against getNumRows().
        for (int row = 0; row < browser.entries.size(); ++row)
            names.push_back (row == 0 && browser.hasParentRow ? juce::String ("..")
                                                              : browser.entries[row]->getFileName());
        return names;
    }

    // Returns the first row whose name matches exactly (juce::String comparison is
    // case-sensitive), or -1 when the name is not listed.
    int rowOf (const juce::String& name) const
    {
        const auto names = rowNames();
        for (size_t row = 0; row < names.size(); ++row)
            if (names[row] == name)
                return (int) row;
        return -1;
    }

    /** A click on a row as the user makes it: through the row component. */
    /** The component that JUCE shows for a row: what a click on that row lands on. */
    juce::Component* rowComponent (int row)
    {
        // Hit-tests the centre of the row's rectangle, taken relative to the list box. Landing on
        // the browser itself means no row component covers that spot, which gives nullptr.
        auto* component = browser.getComponentAt (browser.getRowPosition (row, true).getCentre());
        return component != &browser ? component : nullptr;
    }

    /** A click on a row as the user makes it: through the row's component. */
    void clickRow (int row, juce::ModifierKeys mods = {})
    {
        auto* component = rowComponent (row);
        // A fatal assertion here only leaves the helper; the failure is still recorded against the
        // test.
        ASSERT_NE (component, nullptr) << "row " << row << " is not on screen";
        // The point is in the row component's own coordinates, well inside a row.
        GuiTest::click (*component, { 20.0f, 9.0f }, mods);
    }

    void doubleClickRow (int row)
    {
        auto* component = rowComponent (row);
        ASSERT_NE (component, nullptr) << "row " << row << " is not on screen";
        GuiTest::doubleClick (*component, { 20.0f, 9.0f });
    }

    /** Delivers pending change messages; returns how many arrived. */
    int deliveredChanges()
    {
        // Counts only the messages that arrive while the loop is pumped.
        const int before = changes.count;
        GuiTest::pump (60);
        return changes.count - before;
    }

    // Declared in this order so that the working directory is saved first and restored last. The
    // browser is declared after the listener, so it is destroyed while the listener still exists.
    WorkingDirectoryRestorer workingDirectory;
    TestAudioFiles::TempFolder folder;
    ChangeCounter changes;
    FileBrowser browser;
};

// Calls the list model's paint directly into a transparent ARGB image one row high, so scrolling
// and row components play no part. The selected flag paints the highlighted state.
juce::Image paintRow (FileBrowser& browser, int row, int width, bool selected = false)
{
    juce::Image image (juce::Image::ARGB, width, browser.getRowHeight(), true);
    juce::Graphics g (image);
    browser.paintListBoxItem (row, g, width, image.getHeight(), selected);
    return image;
}

// Matches exact ARGB values, alpha included, so blended edge pixels do not count as the colour.
bool imageHasColour (const juce::Image& image, juce::Colour colour)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) == colour)
                return true;
    return false;
}
} // namespace

TEST_F (FileBrowserTest, RootHasNoParentRowAndOtherFoldersDo)
{
    // setBrowserForEditor lists "/" at once.
    EXPECT_EQ (browser.currentDirectory, "/");
    EXPECT_FALSE (browser.hasParentRow);
    EXPECT_EQ (browser.getNumRows(), browser.entries.size());
    for (auto* entry : browser.entries)
    {
        // At the root every entry is a real file; there is no empty parent entry.
        ASSERT_NE (*entry, juce::File());
        EXPECT_EQ (entry->getParentDirectory(), juce::File ("/")) << entry->getFullPathName();
    }

    makeFile ("a.wav");
    browser.SetCurrentDir (folder.get().getFullPathName());
    ASSERT_TRUE (browser.hasParentRow);
    ASSERT_EQ (browser.getNumRows(), 2);
    // Once a parent row exists, its slot in entries is an empty File.
    EXPECT_EQ (*browser.entries[0], juce::File());
    EXPECT_EQ (browser.iconForRow (0), &browser.levelUpIcon);
    // Listing a folder also makes it the process working directory.
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), folder.get());
}

TEST_F (FileBrowserTest, ListsFoldersThenKeptFilesInNaturalOrderWithIconsByCase)
{
    // The expected rows below show the rules. Hidden names, .txt and the folder's subfile are left
    // out. Upper- and lower-case extensions get the wave icon, but mixed-case ones like c.Aif and
    // take.Wav get none. Only lower-case .kci gets the instrument icon.
    const juce::String files[] = { "a.wav",     "B.AIFF",    "c.Aif",    "d.flac",    "E.OGG",       "f.aifc",
                                   "notes.txt", ".hidden.wav", "kick10.wav",
                                   "Kick3.wav", "kick2.wav", "song.kci", "Lead.KCI",  "take.Wav",
                                   juce::CharPointer_UTF8 ("\xc3\x9c" "berton.wav") };
    for (const auto& name : files)
        makeFile (name);
    makeFolder ("sub");
    makeFolder ("Beta");
    makeFolder (".git");
    makeFile ("sub/inside.wav");

    browser.SetCurrentDir (folder.get().getFullPathName());

    struct Row
    {
        const char* name;
        const juce::Image* icon;
    };
    // Folders come first, then files. Digits sort by value and case is ignored, so kick2, Kick3,
    // kick10 come in that order.
    const Row expected[] = {
        { "..", &browser.levelUpIcon },   { "Beta", &browser.folderIcon },   { "sub", &browser.folderIcon },
        { "a.wav", &browser.wavesIcon },  { "B.AIFF", &browser.wavesIcon },  { "c.Aif", nullptr },
        { "d.flac", &browser.wavesIcon }, { "E.OGG", &browser.wavesIcon },   { "f.aifc", &browser.wavesIcon },
        { "kick2.wav", &browser.wavesIcon }, { "Kick3.wav", &browser.wavesIcon }, { "kick10.wav", &browser.wavesIcon },
        { "Lead.KCI", nullptr },          { "song.kci", &browser.instrumentsIcon }, { "take.Wav", nullptr },
        { "\xc3\x9c" "berton.wav", &browser.wavesIcon }, // letters beyond ASCII sort by code point
    };
    const auto names = rowNames();
    ASSERT_EQ (names.size(), std::size (expected));
    EXPECT_EQ (browser.getNumRows(), (int) std::size (expected));
    for (int row = 0; row < (int) std::size (expected); ++row)
    {
        SCOPED_TRACE (expected[row].name);
        EXPECT_EQ (names[(size_t) row], juce::String (juce::CharPointer_UTF8 (expected[row].name)));
        // Row 0 is the parent entry, so only the later rows are compared as files in the folder.
        if (row > 0)
        {
            EXPECT_EQ (*browser.entries[row], folder.file (names[(size_t) row]));
        }
        EXPECT_EQ (browser.iconForRow (row), expected[row].icon);
    }
    // Every entry counts for the poll, the hidden ones and the skipped ones too.
    EXPECT_EQ (browser.lastChildCount, 18);
}

TEST_F (FileBrowserTest, IconsAreTheEmbeddedPicturesAndRowsPaintThem)
{
    for (auto* icon : { &browser.levelUpIcon, &browser.folderIcon, &browser.instrumentsIcon, &browser.presetsIcon,
                        &browser.wavesIcon })
    {
        ASSERT_TRUE (icon->isValid());
        EXPECT_EQ (icon->getWidth(), 12);
        EXPECT_EQ (icon->getHeight(), 9);
    }
    // Colours that each embedded picture must contain somewhere.
    const juce::Colour outline (0xff585753), brown (0xff95561b), blue (0xff1e5691), red (0xffb63232);
    EXPECT_TRUE (imageHasColour (browser.folderIcon, outline));
    EXPECT_TRUE (imageHasColour (browser.levelUpIcon, outline));
    EXPECT_TRUE (imageHasColour (browser.instrumentsIcon, brown));
    EXPECT_TRUE (imageHasColour (browser.presetsIcon, blue));
    EXPECT_TRUE (imageHasColour (browser.wavesIcon, red));

    makeFile ("a.wav");
    makeFile ("c.Aif");
    browser.SetCurrentDir (folder.get().getFullPathName());
    const auto waveRow = paintRow (browser, rowOf ("a.wav"), 152);
    const auto plainRow = paintRow (browser, rowOf ("c.Aif"), 152);
    EXPECT_TRUE (imageHasColour (waveRow, red));
    EXPECT_FALSE (imageHasColour (plainRow, red));
    // The 12 x 9 icon sits at its own size, pixel for pixel, in the middle of the box
    // (2, 1, 28, 14): at x 10 and y 4 (3.5 rounded to whole pixels).
    for (int y = 0; y < 9; ++y)
    {
        for (int x = 0; x < 12; ++x)
        {
            // Only fully opaque icon pixels are compared, since partly transparent ones blend with
            // the row background.
            if (browser.wavesIcon.getPixelAt (x, y).getAlpha() == 255)
            {
                ASSERT_EQ (waveRow.getPixelAt (10 + x, 4 + y), browser.wavesIcon.getPixelAt (x, y)) << x << ", " << y;
            }
        }
    }
    // (1, 1) lies outside the icon box, so it shows the plain background, which changes when the
    // row is selected.
    EXPECT_EQ (plainRow.getPixelAt (1, 1), juce::Colours::black);
    EXPECT_EQ (paintRow (browser, rowOf ("c.Aif"), 152, true).getPixelAt (1, 1), juce::Colour (0xff303135));
}

TEST_F (FileBrowserTest, WalkingInSelectsParentRowAndWalkingUpSelectsTheFolderLeft)
{
    for (auto name : { "Samples/Hat", "Samples/Kick", "Samples/Snare" })
        folder.file (name).createDirectory();
    makeFile ("Samples/Kick/kick 01.wav");
    makeFile ("Samples/zz.wav");

    browser.SetCurrentDir (folder.file ("Samples").getFullPathName());
    const int kickRow = rowOf ("Kick");
    // Row 2 because ".." and Hat come before Kick.
    ASSERT_EQ (kickRow, 2);

    doubleClickRow (kickRow);
    EXPECT_EQ (juce::File (browser.currentDirectory), folder.file ("Samples/Kick"));
    EXPECT_EQ (rowNames(), (std::vector<juce::String> { "..", "kick 01.wav" }));
    EXPECT_EQ (browser.getSelectedRows().size(), 1);
    // Entering a folder selects its ".." row.
    EXPECT_EQ (browser.getSelectedRow(), 0);

    doubleClickRow (0);
    EXPECT_EQ (juce::File (browser.currentDirectory), folder.file ("Samples"));
    // "..", Hat, Kick, Snare and zz.wav.
    EXPECT_EQ (browser.getNumRows(), 5);
    EXPECT_EQ (browser.getSelectedRows().size(), 1);
    EXPECT_EQ (browser.getSelectedRow(), kickRow);
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), folder.file ("Samples"));

    // Walking announces nothing.
    EXPECT_EQ (deliveredChanges(), 0);
    EXPECT_EQ (browser.getSelectedFile(), nullptr);
}

TEST_F (FileBrowserTest, SelectingAWaveFileAnnouncesItAndNothingElseDoes)
{
    // An upper-case extension still counts as a wave file.
    const auto snareWav = makeFile ("snare.WAV");
    makeFile ("snare.aif");
    makeFolder ("loops.wav"); // a folder whose name looks like a wave file
    browser.SetCurrentDir (folder.get().getFullPathName());

    clickRow (rowOf ("snare.WAV"));
    // The announcement is asynchronous, so the loop is pumped until it arrives.
    ASSERT_TRUE (GuiTest::pumpUntil ([this] { return changes.count == 1; }));
    EXPECT_EQ (changes.lastSource, &browser);
    ASSERT_NE (browser.getSelectedFile(), nullptr);
    EXPECT_EQ (*browser.getSelectedFile(), snareWav);

    for (auto name : { "snare.aif", "loops.wav", ".." })
    {
        SCOPED_TRACE (name);
        // Each of these clicks moves the selection, yet getSelectedFile keeps pointing at the last
        // wave file announced.
        clickRow (rowOf (name));
        EXPECT_EQ (browser.getSelectedRow(), rowOf (name));
        EXPECT_EQ (deliveredChanges(), 0);
        ASSERT_NE (browser.getSelectedFile(), nullptr);
        EXPECT_EQ (*browser.getSelectedFile(), snareWav);
    }
}

TEST_F (FileBrowserTest, AnnouncedFileStaysValidAcrossRelistings)
{
    const auto take = makeFile ("take.wav");
    browser.SetCurrentDir (folder.get().getFullPathName());
    clickRow (rowOf ("take.wav"));
    ASSERT_TRUE (GuiTest::pumpUntil ([this] { return changes.count == 1; }));
    const juce::File* announced = browser.getSelectedFile();
    ASSERT_NE (announced, nullptr);

    // Another folder, then the file goes away and the old folder is listed again.
    browser.SetCurrentDir ("/");
    ASSERT_TRUE (take.deleteFile());
    browser.SetCurrentDir (folder.get().getFullPathName());
    // The same pointer comes back after two relistings, even though the file it names has been
    // deleted.
    EXPECT_EQ (browser.getSelectedFile(), announced);
    EXPECT_EQ (*announced, take);
    EXPECT_EQ (deliveredChanges(), 0);
}

TEST_F (FileBrowserTest, DoubleClickOnInstrumentFileAnnouncesItInstead)
{
    makeFile ("kick.wav");
    const auto song = makeFile ("Song.KCI");
    browser.SetCurrentDir (folder.get().getFullPathName());
    clickRow (rowOf ("kick.wav"));
    ASSERT_TRUE (GuiTest::pumpUntil ([this] { return changes.count == 1; }));

    doubleClickRow (rowOf ("Song.KCI"));
    // One message announces the instrument file and clears the selected file.
    EXPECT_EQ (deliveredChanges(), 1);
    EXPECT_EQ (browser.getSelectedFile(), nullptr);
    ASSERT_NE (browser.getdoubleClickedFile(), nullptr);
    EXPECT_EQ (*browser.getdoubleClickedFile(), song);

    // A double-click on a wave file only selects it.
    doubleClickRow (rowOf ("kick.wav"));
    // The single message here is the wave file's selection; the double-clicked file stays the
    // instrument.
    EXPECT_EQ (deliveredChanges(), 1);
    ASSERT_NE (browser.getSelectedFile(), nullptr);
    EXPECT_EQ (*browser.getdoubleClickedFile(), song);
    EXPECT_EQ (juce::File (browser.currentDirectory), folder.get());
}

TEST_F (FileBrowserTest, DragDescriptionQuotesSelectedPathsInRowOrder)
{
    for (auto name : { "kick 01.wav", "kick 02.wav", "kick 03.wav", "kick 04.wav", "kick 05.wav" })
        makeFile (name);
    browser.SetCurrentDir (folder.get().getFullPathName());
    // Indexes entries directly, where row 0 is the parent entry, so kick 02.wav sits at index 2.
    const auto path = [this] (int row) { return browser.entries[row]->getFullPathName(); };
    ASSERT_TRUE (path (2).endsWith ("kick 02.wav"));
    ASSERT_TRUE (path (5).endsWith ("kick 05.wav"));
    const juce::String expected = "\"" + path (2) + "\" \"" + path (5) + "\"";

    const std::vector<int> orders[] = { { 2, 5 }, { 5, 2 } };
    for (const auto& order : orders)
    {
        SCOPED_TRACE (juce::String (order[0]) + " then " + juce::String (order[1]));
        clickRow (order[0]);
        // The command modifier adds the row to the selection instead of replacing it.
        clickRow (order[1], juce::ModifierKeys::commandModifier);
        ASSERT_EQ (browser.getNumSelectedRows(), 2);
        // The text follows row order, whichever row was clicked first.
        EXPECT_EQ (browser.getDragSourceDescription (browser.getSelectedRows()).toString(), expected);

        // What a consumer gets back when it splits the text.
        juce::StringArray paths;
        // Passing the quote character keeps the spaces inside "kick 02.wav" from splitting a path.
        paths.addTokens (expected, " ", "\"");
        ASSERT_EQ (paths.size(), 2);
        EXPECT_EQ (paths[0].unquoted(), path (2));
        EXPECT_EQ (paths[1].unquoted(), path (5));
    }

    juce::SparseSet<int> parentAndFirst;
    parentAndFirst.addRange ({ 0, 2 });
    // The parent row adds an empty quoted string, because its entry is the empty File.
    EXPECT_EQ (browser.getDragSourceDescription (parentAndFirst).toString(), "\"\" \"" + path (1) + "\"");
}

TEST_F (FileBrowserTest, PollListsAgainOnlyWhenTheCountChanges)
{
    makeFile ("a.wav");
    makeFile ("b.wav");
    browser.SetCurrentDir (folder.get().getFullPathName());
    EXPECT_TRUE (browser.isTimerRunning());
    // getTimerInterval is in milliseconds.
    EXPECT_EQ (browser.getTimerInterval(), 2500);
    clickRow (rowOf ("b.wav"));
    ASSERT_TRUE (GuiTest::pumpUntil ([this] { return changes.count == 1; }));

    // A rename keeps the count: the poll doesn't list, so the old name stays.
    ASSERT_TRUE (folder.file ("a.wav").moveFileTo (folder.file ("renamed.wav")));
    // The poll is called directly rather than waiting for the timer.
    browser.timerCallback();
    EXPECT_EQ (rowNames(), (std::vector<juce::String> { "..", "a.wav", "b.wav" }));

    // A file added from outside shows after one poll; the same file stays selected, unannounced.
    makeFile ("a0.wav");
    browser.timerCallback();
    // The new file sorts before b.wav, and the rename now shows too.
    EXPECT_EQ (rowNames(), (std::vector<juce::String> { "..", "a0.wav", "b.wav", "renamed.wav" }));
    // b.wav keeps its selection through the relisting, and no change message is sent.
    EXPECT_EQ (browser.getSelectedRow(), rowOf ("b.wav"));
    EXPECT_EQ (browser.getNumSelectedRows(), 1);
    EXPECT_EQ (deliveredChanges(), 0);
}

TEST_F (FileBrowserTest, MissingFolderKeepsThePreviousRowsUntilItAppears)
{
    makeFile ("a.wav");
    browser.SetCurrentDir (folder.get().getFullPathName());
    const auto before = rowNames();
    ASSERT_EQ (before.size(), 2u);

    const auto later = folder.file ("later");
    // A missing folder, an empty path and a relative path each leave the current rows in place,
    // before and after a poll.
    for (const juce::String& path : { later.getFullPathName(), juce::String(), juce::String ("relative/folder") })
    {
        SCOPED_TRACE (path);
        browser.SetCurrentDir (path);
        EXPECT_EQ (rowNames(), before);
        EXPECT_EQ (browser.getNumRows(), 2);
        browser.timerCallback();
        EXPECT_EQ (rowNames(), before);
    }

    // The missing folder appears, empty: the next poll lists it.
    browser.SetCurrentDir (later.getFullPathName());
    ASSERT_TRUE (later.createDirectory().wasOk());
    browser.timerCallback();
    // The empty folder lists only its parent row.
    EXPECT_EQ (rowNames(), (std::vector<juce::String> { ".." }));
    EXPECT_EQ (deliveredChanges(), 0);
}

TEST_F (FileBrowserTest, ScrollBarPaintsTrackAndThumbInItsLook)
{
    // Sixty rows overflow the 480-pixel height, so the vertical bar is shown.
    for (int i = 0; i < 60; ++i)
        makeFile ("take" + juce::String (i) + ".wav");
    browser.SetCurrentDir (folder.get().getFullPathName());
    auto& bar = browser.getVerticalScrollBar();
    // The browser's own field holds the bar JUCE returns, so the custom look is applied to the
    // list's real scroll bar.
    ASSERT_EQ (browser.verticalScrollBar, &bar);
    ASSERT_TRUE (bar.isVisible());
    EXPECT_EQ (&bar.getLookAndFeel(), &browser.scrollBarLook);
    EXPECT_EQ (bar.getWidth(), 18);

    // The snapshot paints the bar through its look, so pixels can be checked at fixed offsets from
    // the bar's left edge.
    const auto image = browser.createComponentSnapshot (browser.getLocalBounds());
    const int x = bar.getX();
    // Track outline in the thumb colour at the bar's edge, the thumb in dark grey at the top.
    EXPECT_EQ (image.getPixelAt (x + 0, 100), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (x + 2, 300), juce::Colours::darkgrey);
    EXPECT_EQ (image.getPixelAt (x + 9, 6), juce::Colours::darkgrey);
    EXPECT_EQ (image.getPixelAt (x + 9, 470), juce::Colours::black);
}
