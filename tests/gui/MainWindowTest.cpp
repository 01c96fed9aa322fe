/*
 * Checks that the main window opens with its title and an 800 by 627 MainComponent, and that its
 * constrainer takes the opening size as the minimum, so a request to shrink is pushed back to it.
 */
#include "GuiTestHelpers.h"
#include "HelloWorldWindow.h"
#include "MainComponent.h"
#include "ScriptedDialogs.h"

#include <gtest/gtest.h>

TEST (MainWindow, OpensAtItsSizeAndCannotShrink)
{
    ScriptedDialogs dialogs;
    HelloWorldWindow window;
    EXPECT_EQ (window.getName(), "Brennick Korvane Instrument Editor, ver 1.2");
    auto* content = dynamic_cast<MainComponent*> (window.getContentComponent());
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getWidth(), 800);
    EXPECT_EQ (content->getHeight(), 627);

    auto* limits = window.getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), window.getWidth());
    EXPECT_EQ (limits->getMinimumHeight(), window.getHeight());
    EXPECT_EQ (limits->getMaximumWidth(), 8192);

    window.setSize (400, 300); // the constrainer holds the minimum
    juce::Rectangle<int> bounds (window.getBounds().withSize (400, 300));
    // checkBounds is called directly with all four edge flags false, so only the size limits act
    // on the 400 by 300 request, and the width comes back as the 800 minimum.
    limits->checkBounds (bounds, window.getBounds(), juce::Desktop::getInstance().getDisplays().getTotalBounds (true), false, false, false, false);
    EXPECT_EQ (bounds.getWidth(), 800);
    GuiTest::pump (100);
}
