// What a new user sees first: the window keeps a size where everything fits, a panel that
// fits shows no scrollbars (with or without the on-screen keyboard), read-outs do not look
// like boxes to type into, a cell's name stays clear of its number, and the on-screen keyboard
// plays every velocity from 1 to 127.
#include "GuiTestHelpers.h"
#include "HelloWorldWindow.h"
#include "Instrument.h"
#include "ScriptedDialogs.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
struct Grid
{
    int rows, columns;
};

/** The note-on velocities (as MIDI has them) that reach the player's keyboard state. */
struct NoteRecorder : juce::MidiKeyboardState::Listener
{
    void handleNoteOn (juce::MidiKeyboardState*, int, int note, float velocity) override
    {
        notes.push_back (note);
        velocities.push_back (juce::roundToInt (velocity * 127.0f));
    }
    void handleNoteOff (juce::MidiKeyboardState*, int, int, float) override {}

    std::vector<int> notes, velocities;
};

bool insideEach (const juce::Component& parent)
{
    bool inside = true;
    for (auto* child : parent.getChildren())
        if (child->isVisible() && ! parent.getLocalBounds().contains (child->getBounds()))
        {
            ADD_FAILURE() << child->getComponentID() << " lies outside " << parent.getWidth() << " x "
                          << parent.getHeight() << ": " << child->getBounds().toString();
            inside = false;
        }
    return inside;
}
} // namespace

TEST (WindowFit, TheWindowSystemKeepsAMinimumSizeWhereEverythingFits)
{
    ScriptedDialogs dialogs;
    HelloWorldWindow window;
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    // The native window carries the limits from the start (the window system asks it), not
    // only once the window was first resized.
    auto* limits = peer->getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 800);
    EXPECT_EQ (limits->getMinimumHeight(), 627);

    // At that size every control is whole.
    auto& main = window.mainComponent();
    EXPECT_EQ (main.getWidth(), 800);
    EXPECT_EQ (main.getHeight(), 627);
    EXPECT_TRUE (insideEach (main));
    GuiTest::pump (50);
}

TEST (WindowFit, APanelThatFitsHasNoScrollbarsWithOrWithoutTheKeyboard)
{
    ScriptedDialogs dialogs;
    MainComponent main;
    auto& keyboard = WindowDriver::child<juce::Component> (main, "keyboard");

    const struct
    {
        int height;
        bool keyboardShown;
        std::vector<Grid> fitting;
        Grid tooTall, tooWide;
    } cases[] = {
        { 627, false, { { 4, 1 }, { 6, 1 }, { 8, 1 }, { 4, 3 }, { 8, 3 } }, { 9, 1 }, { 4, 4 } },
        { 720, true, { { 4, 1 }, { 6, 1 }, { 8, 1 }, { 8, 3 } }, { 9, 1 }, { 4, 4 } },
        { 900, true, { { 4, 1 }, { 12, 3 } }, { 14, 1 }, { 4, 4 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("height " + juce::String (c.height));
        main.setSize (800, c.height);
        EXPECT_EQ (keyboard.isVisible(), c.keyboardShown);
        auto& panel = *WindowDriver::shownPanel (main);
        auto& viewport = *main.articulationPanels().stack().viewports[0];
        if (c.keyboardShown)
        {
            EXPECT_LE (viewport.getBottom(), keyboard.getY()) << "the panel's area ends above the keyboard";
        }

        for (const auto& grid : c.fitting)
        {
            SCOPED_TRACE (juce::String (grid.rows) + " x " + juce::String (grid.columns));
            panel.resizeGrid (grid.rows, grid.columns);
            EXPECT_FALSE (viewport.getVerticalScrollBar().isVisible());
            EXPECT_FALSE (viewport.getHorizontalScrollBar().isVisible());
            // Nothing to scroll: a wheel cannot move the panel's controls out of view.
            EXPECT_EQ (panel.getBounds(), viewport.getLocalBounds());
        }

        panel.resizeGrid (c.tooTall.rows, c.tooTall.columns);
        EXPECT_TRUE (viewport.getVerticalScrollBar().isVisible()) << "a taller grid scrolls";
        panel.resizeGrid (c.tooWide.rows, c.tooWide.columns);
        EXPECT_TRUE (viewport.getHorizontalScrollBar().isVisible()) << "a wider grid scrolls";
        panel.resizeGrid (4, 1);
    }
}

TEST (WindowFit, TheKeyboardShowsFrom707Pixels)
{
    ScriptedDialogs dialogs;
    MainComponent main;
    auto& keyboard = WindowDriver::child<juce::Component> (main, "keyboard");
    for (const auto& [height, shown] : { std::pair { 627, false }, { 706, false }, { 707, true }, { 800, true } })
    {
        main.setSize (800, height);
        EXPECT_EQ (keyboard.isVisible(), shown) << height;
    }
}

TEST (WindowFit, TheGainReadOutDoesNotLookLikeABoxToTypeInto)
{
    ScriptedDialogs dialogs;
    MainComponent main;
    auto& gain = WindowDriver::label (main, "gain");
    EXPECT_FALSE (gain.isEditable());
    EXPECT_TRUE (gain.findColour (juce::Label::backgroundColourId).isTransparent());
    EXPECT_TRUE (gain.findColour (juce::Label::outlineColourId).isTransparent());
}

TEST (WindowFit, ACellsNameStaysClearOfItsNumber)
{
    ScriptedDialogs dialogs;
    MainComponent main;
    auto& cell = *WindowDriver::shownPanel (main)->rows[0]->cells[0];
    auto leftStrip = [&cell] (const juce::String& text)
    {
        cell.displayText = text;
        juce::Image image (juce::Image::RGB, cell.getWidth(), cell.getHeight(), true);
        juce::Graphics g (image);
        cell.paint (g);
        return image.getClippedImage ({ 0, 0, 24, cell.getHeight() });
    };
    const auto numberOnly = leftStrip ({});
    const auto withLongName = leftStrip ("25671_Tom_Floor_Hard_Long_Name (Ampl:12.35)");
    for (int y = 0; y < numberOnly.getHeight(); ++y)
        for (int x = 0; x < numberOnly.getWidth(); ++x)
            ASSERT_EQ (numberOnly.getPixelAt (x, y), withLongName.getPixelAt (x, y))
                << "the name is drawn over the number's column at " << x << ", " << y;
}

TEST (WindowFit, TheKeyboardPlaysFromVelocity1AtTheFarEndTo127AtTheNearEnd)
{
    ScriptedDialogs dialogs;
    // A key takes a click only inside a window on the screen (JUCE asks the window whether
    // the point is its own): a bare component found no key under any click.
    HelloWorldWindow window;
    window.setSize (800, 720);
    auto& main = window.mainComponent();
    ASSERT_EQ (main.getHeight(), 720);
    GuiTest::pump (50);
    auto& keyboard = WindowDriver::child<juce::MidiKeyboardComponent> (main, "keyboard");
    ASSERT_TRUE (keyboard.isVisible());
    NoteRecorder recorder;
    auto& state = main.sound().player.getKeyboardState();
    state.addListener (&recorder);

    const int white = keyboard.getLowestVisibleKey() + 12 - keyboard.getLowestVisibleKey() % 12; // a C
    const int black = white + 1;
    for (const int note : { white, black })
    {
        SCOPED_TRACE (note);
        const auto key = keyboard.getRectangleForKey (note);
        const float x = key.getCentreX();
        // Once the window system shows the window, which it tells JUCE asynchronously.
        ASSERT_TRUE (GuiTest::pumpUntil ([&] { return keyboard.getNoteAndVelocityAtPosition ({ x, 1.0f }).note == note; }, 5000));
        std::vector<int> velocities;
        // From the far end's first pixel row to the near end's last, through the component's
        // own mouse handling.
        for (const float y : { 0.0f, key.getHeight() * 0.5f, key.getBottom() - 1.0f })
        {
            recorder.notes.clear();
            recorder.velocities.clear();
            GuiTest::mouseDown (keyboard, { x, y });
            GuiTest::mouseUp (keyboard, { x, y }, { x, y });
            ASSERT_EQ (recorder.notes, std::vector<int> { note }) << "at y " << y;
            velocities.push_back (recorder.velocities[0]);
        }
        EXPECT_EQ (velocities.front(), 1);
        EXPECT_EQ (velocities.back(), 127);
        EXPECT_GT (velocities[1], velocities.front());
        EXPECT_LT (velocities[1], velocities.back());
    }
    state.removeListener (&recorder);
}
