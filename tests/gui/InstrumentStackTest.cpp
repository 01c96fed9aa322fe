/*
 * Tests how the Instrument stack keeps its Articulation panels and their viewports paired by
 * index. Each addArticulation creates a panel and a viewport, and the viewport goes on the given
 * host. The tests check that the pairs stay matched and correctly placed through showing,
 * removing, moving, resizing and destroying the stack. The fixture holds a preset file scope,
 * scripted dialogs, an 800x627 host and the stack. The stack's host pointer is set by the first
 * add.
 */
#include "GuiFixtures.h"
#include "GuiTestHelpers.h"
#include "Instrument.h"
#include "ScriptedDialogs.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
using GuiTest::ScopedPresetFile;

// Gathers the panels' articulationName values in stack order, so a whole list of names can be
// checked in one expectation.
std::vector<juce::String> names (const Instrument& stack)
{
    std::vector<juce::String> result;
    for (auto* panel : stack.panels)
        result.push_back (panel->articulationName);
    return result;
}

class InstrumentStackTest : public ::testing::Test
{
protected:
    // With this size the viewport bounds checked below work out to (200, 120, 570, 470): 800 - 230
    // = 570 wide and 627 - 157 = 470 high. These are the same margins the resize test uses at
    // 1600x1200.
    InstrumentStackTest() { host.setSize (800, 627); }

    ScopedPresetFile presets;
    // Records every dialog request, so a test can assert that none of its operations asked the
    // user anything.
    ScriptedDialogs dialogs;
    // Declared before the stack, so members are destroyed in reverse order: the stack goes first,
    // while the host its viewports sit on still exists.
    juce::Component host;
    Instrument stack;
};
} // namespace

TEST_F (InstrumentStackTest, PanelsAreNamedByCountAndShownInTheirViewports)
{
    for (int i = 0; i < 3; ++i)
        stack.addArticulation (&host);

    EXPECT_EQ (stack.host, &host);
    EXPECT_EQ (names (stack), (std::vector<juce::String> { "Articulation 1", "Articulation 2", "Articulation 3" }));
    ASSERT_EQ (stack.viewports.size(), 3);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        auto* viewport = stack.viewports[i];
        EXPECT_EQ (viewport->getViewedComponent(), stack.panels[i]);
        EXPECT_EQ (viewport->getParentComponent(), &host);
        // New viewports start hidden, so adding panels never shows more than one at a time.
        EXPECT_FALSE (viewport->isVisible()) << "shown only when selected";
        // Every viewport gets the same bounds: the host size less fixed margins of 200 left, 30
        // right, 120 top and 37 bottom.
        EXPECT_EQ (viewport->getBounds(), juce::Rectangle<int> (200, 120, 570, 470));
    }

    // One panel at a time is visible: the others cost nothing to paint.
    for (int shown : { 1, 2, 0 })
    {
        // Selecting 1, then 2, then 0 makes each index go from hidden to shown and back, including
        // the return to the first panel.
        stack.showOnly (shown);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (stack.viewports[i]->isVisible(), i == shown) << "shown " << shown << ", viewport " << i;
        // Each shown panel must be opaque, so its viewport need not paint anything behind it.
        EXPECT_TRUE (stack.panels[shown]->isOpaque());
    }

    // The number is the count, not a serial.
    stack.removeArticulation (0);
    // Removing panel 0 leaves two panels, so this add brings the count to three and repeats the
    // name "Articulation 3".
    stack.addArticulation (&host);
    EXPECT_EQ (names (stack), (std::vector<juce::String> { "Articulation 2", "Articulation 3", "Articulation 3" }));
    // Adding, showing and removing never raised a dialog.
    EXPECT_EQ (dialogs.calls.size(), 0u);
}

TEST_F (InstrumentStackTest, RemovingDeletesPanelAndViewportTogether)
{
    for (int i = 0; i < 3; ++i)
        stack.addArticulation (&host);
    // SafePointer goes null when its component is deleted, so deletion can be observed without
    // touching freed memory.
    juce::Component::SafePointer<Articulation> removedPanel (stack.panels[1]);
    juce::Component::SafePointer<juce::Viewport> removedViewport (stack.viewports[1]);
    // Raw pointer kept to check that the last panel moves down to index 1 as the same object.
    auto* kept = stack.panels[2];

    stack.removeArticulation (1);
    EXPECT_EQ (removedPanel.getComponent(), nullptr);
    EXPECT_EQ (removedViewport.getComponent(), nullptr);
    ASSERT_EQ (stack.panels.size(), 2);
    ASSERT_EQ (stack.viewports.size(), 2);
    EXPECT_EQ (stack.panels[1], kept);
    EXPECT_EQ (stack.viewports[1]->getViewedComponent(), kept);
    // Only the viewports are children of the host; the panels sit inside them. So two remaining
    // pairs give two children.
    EXPECT_EQ (host.getNumChildComponents(), 2);

    // -1, 2 (now one past the end) and 50 are all out of range and must be ignored.
    for (int outside : { -1, 2, 50 })
        stack.removeArticulation (outside);
    EXPECT_EQ (stack.panels.size(), 2);

    stack.removeAllArticulations();
    EXPECT_TRUE (stack.panels.isEmpty());
    EXPECT_TRUE (stack.viewports.isEmpty());
    EXPECT_EQ (host.getNumChildComponents(), 0);
    stack.removeAllArticulations(); // empty: nothing to do
    EXPECT_TRUE (stack.panels.isEmpty());
}

TEST_F (InstrumentStackTest, MoveSwapsPanelsAndViewports)
{
    for (int i = 0; i < 3; ++i)
        stack.addArticulation (&host);
    const std::vector<Articulation*> before { stack.panels[0], stack.panels[1], stack.panels[2] };

    // Moving index 1 to index 0 exchanges those two entries, and panel 2 keeps its place.
    stack.moveArticulation (1, 0);
    EXPECT_EQ (stack.panels[0], before[1]);
    EXPECT_EQ (stack.panels[1], before[0]);
    EXPECT_EQ (stack.panels[2], before[2]);
    // Each viewport still shows the panel at its own index, so the viewports moved with their
    // panels.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (stack.viewports[i]->getViewedComponent(), stack.panels[i]) << i;

    // Each pair has one index out of range: -1, or 3, which equals the size. None may reorder
    // anything.
    const std::pair<int, int> outside[] = { { 0, -1 }, { -1, 0 }, { 3, 0 }, { 0, 3 } };
    for (const auto& move : outside)
    {
        SCOPED_TRACE (juce::String (move.first) + " -> " + juce::String (move.second));
        stack.moveArticulation (move.first, move.second);
        EXPECT_EQ (stack.panels[0], before[1]);
        EXPECT_EQ (stack.panels[1], before[0]);
        EXPECT_EQ (stack.panels[2], before[2]);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (stack.viewports[i]->getViewedComponent(), stack.panels[i]);
    }
}

TEST_F (InstrumentStackTest, ResizeViewFitsViewportsAndPanelsCoverThem)
{
    stack.resizeView (10, 10); // no host yet: nothing to fit
    EXPECT_EQ (stack.host, nullptr);

    stack.addArticulation (&host);
    stack.addArticulation (&host);
    // The host grows after the panels were added, so resizeView must read the host's current size.
    host.setSize (1600, 1200);

    // The arguments are not used: the stack measures its host. Fitting twice changes nothing:
    // panels once grew by 8192 px at every call, until int overflowed.
    for (int pass = 0; pass < 2; ++pass)
    {
        stack.resizeView (1, 1);
        for (int i = 0; i < 2; ++i)
        {
            SCOPED_TRACE (juce::String (pass) + "/" + juce::String (i));
            // With margins of 230 and 157, the host size of 1600x1200 gives a 1370x1043 viewport
            // at (200, 120).
            EXPECT_EQ (stack.viewports[i]->getBounds(), juce::Rectangle<int> (200, 120, 1600 - 230, 1200 - 157));
            EXPECT_EQ (stack.panels[i]->getBounds(), juce::Rectangle<int> (0, 0, 1600 - 230, 1200 - 157))
                << "a small grid's panel covers the whole viewport";
        }
    }

    // A grid larger than the viewport keeps its size, so it can scroll into view.
    stack.panels[0]->resizeGrid (20, 12);
    // Records the grown grid's bounds so they can be compared after the next fit.
    const auto gridSize = stack.panels[0]->getBounds();
    // Precondition: the grid must be taller than the 1043 px viewport, or the check below would
    // not test scrolling.
    ASSERT_GT (gridSize.getHeight(), 1200 - 157);
    stack.resizeView (1, 1);
    EXPECT_EQ (stack.panels[0]->getBounds(), gridSize);
}

TEST_F (InstrumentStackTest, DestroyingTheStackDeletesEverything)
{
    juce::Component::SafePointer<juce::Viewport> viewport;
    juce::Component::SafePointer<Articulation> panel;
    {
        // The stack is scoped here so that its destructor runs before the checks below.
        Instrument local;
        local.addArticulation (&host);
        viewport = local.viewports[0];
        panel = local.panels[0];
        EXPECT_EQ (host.getNumChildComponents(), 1);
    }
    EXPECT_EQ (viewport.getComponent(), nullptr);
    EXPECT_EQ (panel.getComponent(), nullptr);
    // Destroying the stack also takes its viewport off the host.
    EXPECT_EQ (host.getNumChildComponents(), 0);
}
