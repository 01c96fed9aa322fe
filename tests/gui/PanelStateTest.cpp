// A panel's state tells apart every change a user can make, so that the history of edits and
// the unsaved-changes question see each of them.
#include "Articulation.h"
#include "GuiFixtures.h"
#include "GuiTestHelpers.h"
#include "PanelState.h"
#include "ScriptedDialogs.h"

#include <functional>
#include <gtest/gtest.h>

TEST (PanelState, EqualityCatchesEveryField)
{
    GuiTest::ScopedPresetFile presets;
    ScriptedDialogs dialogs;
    Articulation panel (nullptr);
    // Two captures of an untouched panel must compare equal, or every case below would pass
    // whatever the operator does.
    const auto base = PanelState::capture (panel);
    ASSERT_TRUE (base == PanelState::capture (panel));

    const struct
    {
        const char* field;
        std::function<void (PanelState&)> change;
    } cases[] = {
        { "name", [] (PanelState& s) { s.name += "x"; } },
        { "fileName", [] (PanelState& s) { s.fileName += "x"; } },
        { "fileNameShown", [] (PanelState& s) { s.fileNameShown += "x"; } },
        { "numRows", [] (PanelState& s) { ++s.numRows; } },
        { "numColumns", [] (PanelState& s) { ++s.numColumns; } },
        { "velocities", [] (PanelState& s) { s.velocities[0] += 1.0f; } },
        { "cells", [] (PanelState& s) { s.cells[0] = 7; } },
        { "maxVeloMin", [] (PanelState& s) { s.maxVeloMin += 0.1f; } },
        { "maxVeloMax", [] (PanelState& s) { s.maxVeloMax += 0.1f; } },
        { "minVeloMin", [] (PanelState& s) { s.minVeloMin += 0.1f; } },
        { "minVeloMax", [] (PanelState& s) { s.minVeloMax += 0.1f; } },
        { "presetId", [] (PanelState& s) { ++s.presetId; } },
        { "presetName", [] (PanelState& s) { s.presetName += "x"; } },
        { "keepsFileVolumes", [] (PanelState& s) { s.keepsFileVolumes = ! s.keepsFileVolumes; } },
        { "keepsFileReleaseTimes", [] (PanelState& s) { s.keepsFileReleaseTimes = ! s.keepsFileReleaseTimes; } },
        { "fileVolumes", [] (PanelState& s) { s.fileVolumes.push_back (0.5f); } },
        { "fileReleaseTimes", [] (PanelState& s) { s.fileReleaseTimes.push_back (0.5f); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.field);
        auto changed = base;
        c.change (changed);
        // == and != are separate operators, so both are checked, and == is also tried from the
        // other side; a comparison that walks only one operand's vectors would fail one of these
        // checks.
        EXPECT_FALSE (changed == base);
        EXPECT_TRUE (changed != base);
        EXPECT_FALSE (base == changed);
    }
}

TEST (PanelState, SizeCountsItsTexts)
{
    PanelState state;
    // A default state gives the baseline; 3000 characters spread over the three texts must add at
    // least 3000 bytes, one per character at the least.
    const auto empty = state.approximateBytes();
    // fileName is a std::string and the other two are juce::String, so both kinds of text must be
    // counted.
    state.fileName = std::string (1000, 'a');
    state.fileNameShown = juce::String::repeatedString ("b", 1000);
    state.presetName = juce::String::repeatedString ("c", 1000);
    EXPECT_GE (state.approximateBytes(), empty + 3000);
}
