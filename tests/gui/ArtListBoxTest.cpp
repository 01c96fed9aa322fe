#include "GuiFixtures.h"
#include "ArtListBox.h"
#include "ArticulationNames.h"
#include "GuiTestHelpers.h"
#include "Instrument.h"
#include "ScriptedDialogs.h"

#include <gtest/gtest.h>
#include <set>

namespace
{
using GuiTest::ChangeCounter;

/** Stands in for the main window: a desktop window that is the drag container. */
struct HostWindow : juce::Component, juce::DragAndDropContainer
{
};

bool isUniform (const juce::Image& image)
{
    const auto first = image.getPixelAt (0, 0);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != first)
                return false;
    return true;
}

class ArtListBoxTest : public ::testing::Test
{
protected:
    ArtListBoxTest()
    {
        host.setSize (800, 627);
        host.addToDesktop (0);
        host.setVisible (true);
        host.toFront (true);
        for (int i = 0; i < 3; ++i)
            stack.addArticulation (&host);

        list.instrument = &names;
        list.setModel (&list);
        host.addAndMakeVisible (list);
        list.setBounds (300, 6, 240, 107);
        list.updateContent();

        // The window must be up and focused, as the user's is, for the rename editor to get the keys.
        GuiTest::pumpUntil ([this] { return host.getPeer() != nullptr && host.getPeer()->isFocused(); }, 1000);

        // Clicks of an earlier test must never pair with ours into a double-click.
        static juce::int64 clock = juce::Time::currentTimeMillis();
        clock += 10000;
        eventTime = clock;
    }

    /** Mouse events through the window's peer, so JUCE finds the target and runs its own
        dispatch, mouse listeners and click counting as for a real mouse. */
    void send (juce::Point<int> positionInList, juce::ModifierKeys mods)
    {
        auto* peer = host.getPeer();
        ASSERT_NE (peer, nullptr);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                host.getLocalPoint (&list, positionInList).toFloat(), mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                eventTime += 30);
    }
    void press (juce::Point<int> p) { send (p, juce::ModifierKeys::leftButtonModifier); }
    void release (juce::Point<int> p) { send (p, {}); }
    void click (juce::Point<int> p)
    {
        press (p);
        release (p);
    }
    void doubleClick (juce::Point<int> p)
    {
        click (p);
        click (p);
    }
    juce::Point<int> rowCentre (int row) const { return list.getRowPosition (row, true).getCentre(); }

    /** Delivers pending change messages; returns how many arrived. */
    int deliveredChanges()
    {
        const int before = changes.count;
        GuiTest::pump (60);
        return changes.count - before;
    }

    juce::Image paintRow (int row, bool selected = false)
    {
        juce::Image image (juce::Image::ARGB, list.getWidth(), list.getRowHeight(), true);
        juce::Graphics g (image);
        list.paintListBoxItem (row, g, image.getWidth(), image.getHeight(), selected);
        return image;
    }

    juce::int64 eventTime = 0;
    // Whatever a panel may ask or tell at construction is answered here, never by a real box.
    ScriptedDialogs dialogs;
    HostWindow host;
    Instrument stack;
    ArticulationNames names { stack };
    ChangeCounter changes;
    ArtListBox list { &changes };
};
} // namespace

TEST_F (ArtListBoxTest, RowsAreNamedFromThePanelsInPanelOrder)
{
    EXPECT_EQ (list.getRowHeight(), 22);
    ASSERT_EQ (list.getNumRows(), 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ (list.getNameForRow (row), "Articulation " + juce::String (row + 1));

    // No copy is kept: the rows follow the panels.
    stack.panels[0]->articulationName = "Legato";
    stack.moveArticulation (0, 2);
    EXPECT_EQ (list.getNameForRow (0), "Articulation 3");
    EXPECT_EQ (list.getNameForRow (2), "Legato");

    // A painted row shows its name in black on its background.
    EXPECT_FALSE (isUniform (paintRow (2)));
    EXPECT_EQ (paintRow (1, true).getPixelAt (2, 2), juce::Colours::lightblue);

    list.instrument = nullptr;
    EXPECT_EQ (list.getNumRows(), 0);
    EXPECT_TRUE (isUniform (paintRow (0)));
}

TEST_F (ArtListBoxTest, SelectingARowSendsOneMessage)
{
    click (rowCentre (1));
    EXPECT_EQ (list.getSelectedRow(), 1);
    EXPECT_EQ (deliveredChanges(), 1);
    EXPECT_EQ (changes.lastSource, &list);

    // Clearing the selection sends nothing.
    list.deselectAllRows();
    EXPECT_EQ (deliveredChanges(), 0);
}

TEST_F (ArtListBoxTest, BackgroundClickNeitherSelectsNorSendsAMessage)
{
    const juce::Point<int> below (120, 95);
    ASSERT_GT (below.y, list.getRowPosition (2, true).getBottom());
    ASSERT_EQ (list.getComponentAt (below), &list);

    click (below);
    EXPECT_EQ (list.getNumSelectedRows(), 0);
    EXPECT_EQ (deliveredChanges(), 0);

    click (rowCentre (0));
    ASSERT_EQ (deliveredChanges(), 1);
    click (below);
    EXPECT_EQ (list.getSelectedRow(), 0);
    EXPECT_EQ (list.getNumSelectedRows(), 1);
    EXPECT_EQ (deliveredChanges(), 0);
}

TEST_F (ArtListBoxTest, DoubleClickRenamesInPlaceWithReturnAndEscapeCancels)
{
    struct Case
    {
        const char* name;
        int key;
        bool renamed;
    };
    const Case cases[] = { { "Return", juce::KeyPress::returnKey, true }, { "Escape", juce::KeyPress::escapeKey, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = stack.panels[1]->articulationName;
        list.deselectAllRows();
        doubleClick (rowCentre (1));
        EXPECT_EQ (deliveredChanges(), 1); // the selection by the first click; never the rename

        auto* label = list.renameLabel.get();
        ASSERT_TRUE (label->isBeingEdited());
        EXPECT_TRUE (label->isVisible());
        EXPECT_EQ (label->getBounds(), list.getRowPosition (1, true));
        EXPECT_EQ (label->getText(), before);
        EXPECT_EQ (list.renamingRow, 1);
        auto* editor = label->getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getParentComponent(), label);
        EXPECT_EQ (editor->getText(), before);

        // While the editor is open the rows show only their backgrounds.
        EXPECT_TRUE (isUniform (paintRow (0)));

        // Typing, then the key; the editor reacts to both on the message loop, as for real keys.
        ASSERT_TRUE (GuiTest::pumpUntil ([editor] { return editor->hasKeyboardFocus (false); }));
        editor->selectAll();
        editor->insertTextAtCaret ("Strings");
        editor->keyPressed (juce::KeyPress (c.key));
        GuiTest::pumpUntil ([label] { return ! label->isBeingEdited(); });

        EXPECT_FALSE (label->isBeingEdited());
        EXPECT_EQ (stack.panels[1]->articulationName, c.renamed ? juce::String ("Strings") : before);
        EXPECT_EQ (list.getNameForRow (1), stack.panels[1]->articulationName);
        EXPECT_TRUE (GuiTest::pumpUntil ([label] { return ! label->isVisible(); }));
        EXPECT_EQ (deliveredChanges(), 0);
        EXPECT_FALSE (isUniform (paintRow (0)));

        stack.panels[1]->articulationName = "Articulation 2";
    }
}

TEST_F (ArtListBoxTest, RenameOfAPanelRemovedMeanwhileIsDropped)
{
    doubleClick (rowCentre (2));
    auto* editor = list.renameLabel->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    stack.removeArticulation (2);
    list.updateContent();

    editor->selectAll();
    editor->insertTextAtCaret ("Gone");
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (GuiTest::pumpUntil ([this] { return ! list.renameLabel->isBeingEdited(); }));
    ASSERT_EQ (stack.panels.size(), 2);
    EXPECT_EQ (stack.panels[0]->articulationName, "Articulation 1");
    EXPECT_EQ (stack.panels[1]->articulationName, "Articulation 2");
}

TEST_F (ArtListBoxTest, DraggingARowDescribesItsOneBasedNumber)
{
    // A real drag: press on the first row and move with the button held.
    const auto start = rowCentre (0);
    press (start);
    for (int dy = 5; dy <= 40; dy += 5)
        send (start + juce::Point<int> (0, dy), juce::ModifierKeys::leftButtonModifier);
    EXPECT_TRUE (host.isDragAndDropActive());
    EXPECT_EQ (host.getCurrentDragDescription().toString(), "1");
    release (start + juce::Point<int> (0, 40));
    GuiTest::pump (60);

    juce::SparseSet<int> rows;
    rows.addRange ({ 0, 1 });
    rows.addRange ({ 2, 3 });
    EXPECT_EQ (list.getDragSourceDescription (rows).toString(), "1 3");
}

TEST_F (ArtListBoxTest, EndingARenameDrawsEveryRowAgain)
{
    /** Counts which rows were drawn: the window paints only what was asked to repaint. */
    struct PaintCountingList : ArtListBox
    {
        using ArtListBox::ArtListBox;
        void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override
        {
            painted.insert (row);
            ArtListBox::paintListBoxItem (row, g, width, height, selected);
        }
        std::set<int> painted;
    };
    list.setVisible (false);
    PaintCountingList counting (nullptr);
    counting.instrument = &names;
    counting.setModel (&counting);
    host.addAndMakeVisible (counting);
    counting.setBounds (list.getBounds());
    counting.updateContent();
    GuiTest::pump (100);

    for (const int key : { juce::KeyPress::escapeKey, juce::KeyPress::returnKey })
    {
        SCOPED_TRACE (key == juce::KeyPress::escapeKey ? "Escape" : "Return");
        eventTime += 10000; // never a triple-click with the rename before
        doubleClick (rowCentre (1));
        auto* editor = counting.renameLabel->getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        GuiTest::pump (100);

        counting.painted.clear();
        editor->keyPressed (juce::KeyPress (key));
        ASSERT_TRUE (GuiTest::pumpUntil ([&] { return counting.painted.size() == 3; }, 3000))
            << "rows drawn after the rename: " << counting.painted.size();
        EXPECT_FALSE (counting.renameLabel->isVisible());
    }
    host.removeChildComponent (&counting);
}
