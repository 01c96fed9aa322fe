/*
 * These tests cover ScrollBoxSlider, a box whose value is held between 0 and 127, through a drag,
 * a double-click editor and setValue. A vertical drag moves the value by one per drag event once
 * the travel since the last step passes 15 px. Text typed into the editor is taken only on Return,
 * while Escape or focus loss leaves the value unchanged. Changes are reported asynchronously to a
 * ChangeCounter, which records how many arrived and from which source, so each test pumps the
 * message loop before reading the count. The fixture sizes the box to 40 x 20 and sets 64 without
 * notifying.
 */
#include "GuiFixtures.h"
#include "GuiTestHelpers.h"
#include "ScrollBoxSlider.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace
{
using GuiTest::ChangeCounter;

// This is the middle of the 40 x 20 box, where every drag and double-click starts.
const juce::Point<float> boxCentre { 20.0f, 10.0f };

// Drags from the box's centre through the given upward travels (pixels from the drag start,
// positive up), one drag event each, letting every change message arrive before the next.
void dragUp (ScrollBoxSlider& box, const std::vector<float>& travels)
{
    GuiTest::mouseDown (box, boxCentre);
    for (float travel : travels)
    {
        // Screen y grows downward, so an upward travel subtracts from y. A negative travel drags
        // down.
        GuiTest::mouseDrag (box, boxCentre, boxCentre.translated (0.0f, -travel));
        // Pumping after each event delivers the change message for that step before the next one,
        // so the count shows one message per step.
        GuiTest::pump (20);
    }
    // travels.back() needs at least one travel, and the release happens where the last drag ended.
    GuiTest::mouseUp (box, boxCentre, boxCentre.translated (0.0f, -travels.back()));
}

void pressKey (ScrollBoxSlider& box, int keyCode)
{
    // Calling keyPressed on the editor directly delivers the key without the editor needing
    // keyboard focus.
    box.textEditor->keyPressed (juce::KeyPress (keyCode));
}

class ScrollBoxSliderTest : public ::testing::Test
{
protected:
    // The pump lets any message from construction pass before a test starts counting.
    ScrollBoxSliderTest()
    {
        box.setBounds (0, 0, 40, 20);
        box.setValue (64.0f, false);
        GuiTest::pump (20);
    }

    ChangeCounter listener;
    // The box is declared after the listener, so it is built with a pointer to a listener that
    // already exists.
    ScrollBoxSlider box { &listener };
};
} // namespace

// Steps come only when the travel passes 15 px: 16 and 32 give two steps, and a 100 px jump in one
// event gives just one. At a limit the value stays put, yet each step still notifies. For example,
// three 16 px stretches from 127 leave 127 and send 3 messages.
TEST_F (ScrollBoxSliderTest, DragStepsByOneOnceTravelExceedsFifteenPixels)
{
    struct Case
    {
        const char* name;
        std::vector<float> travels;
        float startValue;
        float expected;
        int notifications;
    };
    const Case cases[] = {
        { "15 px up: nothing", { 5.0f, 10.0f, 15.0f }, 64.0f, 64.0f, 0 },
        { "16 px up: one step", { 8.0f, 16.0f }, 64.0f, 65.0f, 1 },
        { "100 px jump: one step", { 100.0f }, 64.0f, 65.0f, 1 },
        { "16 px down: one step down", { -16.0f }, 64.0f, 63.0f, 1 },
        { "two 16 px stretches: two steps", { 16.0f, 32.0f }, 64.0f, 66.0f, 2 },
        { "up then back down: travel cancels", { 10.0f, 0.0f, 10.0f }, 64.0f, 64.0f, 0 },
        { "at 127 going up: stays, still notifies", { 16.0f, 32.0f, 48.0f }, 127.0f, 127.0f, 3 },
        { "at 0 going down: stays, still notifies", { -16.0f, -32.0f }, 0.0f, 0.0f, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Setting the start value with notify false sends nothing, so resetting the count here
        // leaves only the drag's messages to be counted.
        box.setValue (c.startValue, false);
        listener.count = 0;

        dragUp (box, c.travels);
        GuiTest::pump (20);

        EXPECT_FLOAT_EQ (box.value, c.expected);
        EXPECT_EQ (listener.count, c.notifications);
        if (c.notifications > 0)
        {
            EXPECT_EQ (listener.lastSource, &box);
        }
    }
}

// setValue holds the value to 0 to 127, so 300 becomes 127 and -5 becomes 0. Passing true posts a
// message that arrives only once the loop is pumped.
TEST_F (ScrollBoxSliderTest, SetValueClampsAndNotifiesOnlyWhenAsked)
{
    box.setValue (64.0f, false);
    GuiTest::pump (30);
    EXPECT_FLOAT_EQ (box.value, 64.0f);
    EXPECT_EQ (listener.count, 0);

    box.setValue (300.0f, true);
    EXPECT_FLOAT_EQ (box.value, 127.0f);
    EXPECT_EQ (listener.count, 0) << "change messages are asynchronous";
    ASSERT_TRUE (GuiTest::pumpUntil ([this] { return listener.count == 1; }));
    EXPECT_EQ (listener.lastSource, &box);

    box.setValue (-5.0f, false);
    EXPECT_FLOAT_EQ (box.value, 0.0f);
}

// The text is read leniently. Out-of-range numbers are held to 0 to 127, "letters" reads as 0, the
// leading number of " 42xyz" is taken, and a fraction is kept as typed. Return commits the value,
// hides the editor and notifies.
TEST_F (ScrollBoxSliderTest, TypedNumberIsParsedClampedAndAnnounced)
{
    struct Case
    {
        const char* typed;
        float expected;
    };
    const Case cases[] = { { "200", 127.0f }, { "-3", 0.0f }, { "letters", 0.0f }, { "12.5", 12.5f }, { " 42xyz", 42.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        box.setValue (64.0f, false);
        listener.count = 0;

        GuiTest::doubleClick (box, boxCentre);
        ASSERT_TRUE (box.textEditor->isVisible());
        EXPECT_EQ (box.textEditor->getText(), "64");
        // Because the old text is all highlighted, the inserted text replaces it rather than
        // joining it.
        EXPECT_EQ (box.textEditor->getHighlightedText(), "64") << "typing replaces the old value";

        box.textEditor->insertTextAtCaret (c.typed);
        EXPECT_FLOAT_EQ (box.value, 64.0f) << "nothing is taken while typing";
        pressKey (box, juce::KeyPress::returnKey);

        ASSERT_TRUE (GuiTest::pumpUntil ([this] { return listener.count > 0; }));
        EXPECT_FLOAT_EQ (box.value, c.expected);
        EXPECT_FALSE (box.textEditor->isVisible());
        EXPECT_EQ (listener.lastSource, &box);
    }
}

// Non-finite input is refused. "1e999" is too large for a float and overflows to infinity.
TEST_F (ScrollBoxSliderTest, AnythingNotFiniteKeepsTheLastValue)
{
    // JUCE parses these as numbers; NaN passed every clamp and became a garbage velocity.
    for (const char* typed : { "nan", "-nan", "inf", "-inf", "1e999" })
    {
        SCOPED_TRACE (typed);
        box.setValue (64.0f, false);
        GuiTest::doubleClick (box, boxCentre);
        box.textEditor->insertTextAtCaret (typed);
        pressKey (box, juce::KeyPress::returnKey);
        GuiTest::pump (30);
        EXPECT_FLOAT_EQ (box.value, 64.0f);
        EXPECT_FALSE (box.textEditor->isVisible());
    }
    // Refused values are not stored, even with notify true, so the box keeps 64 and posts no
    // message.
    box.setValue (std::numeric_limits<float>::quiet_NaN(), true);
    box.setValue (std::numeric_limits<float>::infinity(), true);
    EXPECT_FLOAT_EQ (box.value, 64.0f);
    GuiTest::pump (30);
    EXPECT_EQ (listener.count, 0) << "a refused value announces nothing";
}

// A typed 12.5 is stored exactly. The reopened editor shows "12.5", and a 16 px drag then gives
// 13.5, so a step adds one to the stored value without rounding it first.
TEST_F (ScrollBoxSliderTest, TypedFractionStaysAndDragStepsFromIt)
{
    GuiTest::doubleClick (box, boxCentre);
    box.textEditor->insertTextAtCaret ("12.5");
    pressKey (box, juce::KeyPress::returnKey);
    ASSERT_TRUE (GuiTest::pumpUntil ([this] { return listener.count > 0; }));
    EXPECT_FLOAT_EQ (box.value, 12.5f);

    // The editor shows the value as the box paints it.
    GuiTest::doubleClick (box, boxCentre);
    EXPECT_EQ (box.textEditor->getText(), "12.5");
    pressKey (box, juce::KeyPress::escapeKey);
    GuiTest::pump (30);

    dragUp (box, { 16.0f });
    EXPECT_FLOAT_EQ (box.value, 13.5f);
}

// The typed 99 is thrown away, and the extra pump makes sure no late message arrives.
TEST_F (ScrollBoxSliderTest, EscapeLeavesTheValueAndSendsNothing)
{
    GuiTest::doubleClick (box, boxCentre);
    box.textEditor->insertTextAtCaret ("99");
    pressKey (box, juce::KeyPress::escapeKey);

    ASSERT_TRUE (GuiTest::pumpUntil ([this] { return ! box.textEditor->isVisible(); }));
    GuiTest::pump (50);
    EXPECT_FLOAT_EQ (box.value, 64.0f);
    EXPECT_EQ (listener.count, 0);
}

// Moving focus to another editor closes the box's editor without committing what was typed.
TEST_F (ScrollBoxSliderTest, FocusLossLeavesTheValueAndSendsNothing)
{
    // Keyboard focus needs a window on the screen.
    juce::Component window;
    window.setBounds (100, 100, 200, 100);
    juce::TextEditor elsewhere;
    elsewhere.setBounds (100, 0, 80, 20);
    window.addAndMakeVisible (box);
    window.addAndMakeVisible (elsewhere);
    window.addToDesktop (0);
    window.setVisible (true);
    GuiTest::pump (50);

    GuiTest::doubleClick (box, boxCentre);
    ASSERT_TRUE (GuiTest::pumpUntil ([this] { return box.textEditor->hasKeyboardFocus (false); }));
    box.textEditor->insertTextAtCaret ("99");

    elsewhere.grabKeyboardFocus();
    ASSERT_TRUE (GuiTest::pumpUntil ([this] { return ! box.textEditor->isVisible(); }));
    GuiTest::pump (50);
    EXPECT_FLOAT_EQ (box.value, 64.0f);
    EXPECT_EQ (listener.count, 0);

    // The box is a fixture member and outlives this local window, so it is taken out of the window
    // before the window goes.
    window.removeChildComponent (&box);
}

// Each render sets the value without notifying and snapshots the box at scale 1, so two renders of
// 127 must match exactly. The pixel at (20, 18), near the bottom middle, is expected to be the
// grey 217, 217, 217.
TEST_F (ScrollBoxSliderTest, PaintsItsNumber)
{
    // A painted 127 differs from a painted 0: the number is drawn, not only the frame.
    auto render = [this] (float v)
    {
        box.setValue (v, false);
        return box.createComponentSnapshot (box.getLocalBounds(), true, 1.0f);
    };
    const auto zero = render (0.0f);
    const auto full = render (127.0f);
    const auto fullAgain = render (127.0f);

    auto differs = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return true;
        return false;
    };
    EXPECT_TRUE (differs (zero, full));
    EXPECT_FALSE (differs (full, fullAgain));
    EXPECT_EQ (full.getPixelAt (20, 18), juce::Colour ((juce::uint8) 217, (juce::uint8) 217, (juce::uint8) 217));

    // The digits sit at the top of the box: every dark pixel inside the outline is in the
    // upper part, none in the bottom third.
    int lowest = -1, highest = full.getHeight();
    // Only the interior is scanned, 3 px in from the top and bottom and 4 px in from the sides, so
    // the outline is not counted. Pixels with brightness under 0.4 count as digit pixels. "lowest"
    // keeps the largest y and "highest" the smallest. For the 20 px box, lowest must be under 20 *
    // 2 / 3 = 13, and highest at most 4.
    for (int y = 3; y < full.getHeight() - 3; ++y)
        for (int x = 4; x < full.getWidth() - 4; ++x)
            if (full.getPixelAt (x, y).getBrightness() < 0.4f)
            {
                lowest = juce::jmax (lowest, y);
                highest = juce::jmin (highest, y);
            }
    ASSERT_GE (lowest, 0) << "no digit pixels";
    EXPECT_LE (highest, 4) << "the number starts at the top";
    EXPECT_LT (lowest, full.getHeight() * 2 / 3) << "the number stays out of the bottom third";
}
