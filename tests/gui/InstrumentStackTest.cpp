#include "GuiFixtures.h"
#include "GuiTestHelpers.h"
#include "Instrument.h"
#include "ScriptedDialogs.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
using GuiTest::ScopedPresetFile;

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
    InstrumentStackTest() { host.setSize (800, 627); }

    ScopedPresetFile presets;
    ScriptedDialogs dialogs;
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
        EXPECT_TRUE (viewport->isVisible());
        EXPECT_EQ (viewport->getBounds(), juce::Rectangle<int> (200, 120, 570, 470));
    }

    // The number is the count, not a serial.
    stack.removeArticulation (0);
    stack.addArticulation (&host);
    EXPECT_EQ (names (stack), (std::vector<juce::String> { "Articulation 2", "Articulation 3", "Articulation 3" }));
    EXPECT_EQ (dialogs.calls.size(), 0u);
}

TEST_F (InstrumentStackTest, RemovingDeletesPanelAndViewportTogether)
{
    for (int i = 0; i < 3; ++i)
        stack.addArticulation (&host);
    juce::Component::SafePointer<Articulation> removedPanel (stack.panels[1]);
    juce::Component::SafePointer<juce::Viewport> removedViewport (stack.viewports[1]);
    auto* kept = stack.panels[2];

    stack.removeArticulation (1);
    EXPECT_EQ (removedPanel.getComponent(), nullptr);
    EXPECT_EQ (removedViewport.getComponent(), nullptr);
    ASSERT_EQ (stack.panels.size(), 2);
    ASSERT_EQ (stack.viewports.size(), 2);
    EXPECT_EQ (stack.panels[1], kept);
    EXPECT_EQ (stack.viewports[1]->getViewedComponent(), kept);
    EXPECT_EQ (host.getNumChildComponents(), 2);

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

    stack.moveArticulation (1, 0);
    EXPECT_EQ (stack.panels[0], before[1]);
    EXPECT_EQ (stack.panels[1], before[0]);
    EXPECT_EQ (stack.panels[2], before[2]);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (stack.viewports[i]->getViewedComponent(), stack.panels[i]) << i;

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

TEST_F (InstrumentStackTest, ResizeViewFitsViewportsAndGrowsPanels)
{
    stack.resizeView (10, 10); // no host yet: nothing to fit
    EXPECT_EQ (stack.host, nullptr);

    stack.addArticulation (&host);
    stack.addArticulation (&host);
    host.setSize (1000, 700);

    std::vector<juce::Rectangle<int>> before;
    for (auto* panel : stack.panels)
        before.push_back (panel->getBounds());

    // The arguments are not used: the stack measures its host.
    stack.resizeView (1, 1);
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (stack.viewports[i]->getBounds(), juce::Rectangle<int> (200, 120, 1000 - 230, 700 - 157));
        EXPECT_EQ (stack.panels[i]->getBounds(),
                   juce::Rectangle<int> (0, 0, before[(size_t) i].getWidth() + 8192, before[(size_t) i].getHeight() + 8192));
    }

    // Cumulative until the panel's next refresh sets its own size again.
    stack.resizeView (1, 1);
    EXPECT_EQ (stack.panels[0]->getWidth(), before[0].getWidth() + 2 * 8192);
    stack.panels[0]->refreshGrid();
    EXPECT_EQ (stack.panels[0]->getWidth(), 800 - 230) << "a panel without a main window fills the start-up viewport";
}

TEST_F (InstrumentStackTest, DestroyingTheStackDeletesEverything)
{
    juce::Component::SafePointer<juce::Viewport> viewport;
    juce::Component::SafePointer<Articulation> panel;
    {
        Instrument local;
        local.addArticulation (&host);
        viewport = local.viewports[0];
        panel = local.panels[0];
        EXPECT_EQ (host.getNumChildComponents(), 1);
    }
    EXPECT_EQ (viewport.getComponent(), nullptr);
    EXPECT_EQ (panel.getComponent(), nullptr);
    EXPECT_EQ (host.getNumChildComponents(), 0);
}
