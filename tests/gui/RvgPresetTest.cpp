/*
 * Tests how an articulation panel reads its velocity presets from an XML file: where the file is
 * looked for, which elements become combo entries and with which ids, how choosing an entry or
 * looking up values copies the four velocity values, and what happens when the file is missing or
 * cannot be parsed. The fixture writes chosen XML into a temporary file, redirects the program's
 * file lookup to it with ScopedProgramFiles while a panel is built, then pumps the message loop. A
 * last test checks the shipped preset file against rules that saving and reopening rely on.
 */
#include "Articulation.h"
#include "GuiTestHelpers.h"
#include "ScopedProgramFiles.h"
#include "ScriptedDialogs.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
struct Values
{
    float maxVeloMin, maxVeloMax, minVeloMin, minVeloMax;
};

void expectValues (const Articulation& panel, Values expected)
{
    // Exactly: the values are copied, not computed.
    EXPECT_EQ (panel.maxVeloMin, expected.maxVeloMin);
    EXPECT_EQ (panel.maxVeloMax, expected.maxVeloMax);
    EXPECT_EQ (panel.minVeloMin, expected.minVeloMin);
    EXPECT_EQ (panel.minVeloMax, expected.minVeloMax);
}

// The four values a new panel holds before any preset is chosen; look-ups that find no preset must
// leave these unchanged.
const Values newPanelValues { 0.3f, 1.0f, 0.3f, 0.5f };

// Builds one indented PRESET element line; a null name leaves out the name attribute, which is how
// the unnamed element below is made.
juce::String preset (const char* name, const char* values)
{
    juce::String element ("  <PRESET");
    if (name != nullptr)
        element << " name=\"" << name << "\"";
    return element << " " << values << "/>\n";
}

// Three presets; the second has no name, so it gets no entry.
const juce::String threePresets = "<?xml version=\"1.0\"?>\n<RVG_PRESETS>\n"
    + preset ("Short", "value_maxVelo_min=\"0.1\" value_maxVelo_max=\"0.4\" value_minVelo_min=\"0.1\" value_minVelo_max=\"0.25\"")
    + preset (nullptr, "value_maxVelo_min=\"0.7\" value_maxVelo_max=\"0.7\" value_minVelo_min=\"0.7\" value_minVelo_max=\"0.7\"")
    + preset ("Mine", "value_maxVelo_min=\"0.2\" value_maxVelo_max=\"0.8\" value_minVelo_min=\"0.4\" value_minVelo_max=\"0.6\"")
    + "</RVG_PRESETS>\n";

class RvgPresetTest : public ::testing::Test
{
protected:
    std::unique_ptr<Articulation> panelReading (const juce::String& content)
    {
        // The file is written and the lookup redirected before the panel is built, because the
        // panel reads its presets while it is built; the redirect ends when this returns.
        presetFile.getFile().replaceWithText (content);
        const ScopedProgramFiles files (presetFile.getFile());
        auto panel = std::make_unique<Articulation> (nullptr);
        GuiTest::pump (20);
        return panel;
    }

    // Ids in the order the combo lists them, so a check covers both which elements got entries and
    // their order.
    static std::vector<int> itemIds (const Articulation& panel)
    {
        std::vector<int> ids;
        for (int i = 0; i < panel.presetCombo->getNumItems(); ++i)
            ids.push_back (panel.presetCombo->getItemId (i));
        return ids;
    }

    ScriptedDialogs dialogs;
    juce::TemporaryFile presetFile { ".xml" };
};
} // namespace

TEST_F (RvgPresetTest, PresetFileLiesBesideTheApplication)
{
    // The running program, whatever the working folder was at its start.
    const auto beside = juce::File ("/proc/self/exe").getLinkedTarget().getSiblingFile ("RVG_Ini.xml");
    EXPECT_EQ (Articulation::getPresetFile(), beside);

    // The file browser moves the working folder; the presets stay where the program is.
    const auto startFolder = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (presetFile.getFile().getParentDirectory().setAsCurrentWorkingDirectory());
    EXPECT_EQ (Articulation::getPresetFile(), beside);
    startFolder.setAsCurrentWorkingDirectory();

    {
        // Inside this scope the lookup returns the temporary file; after it, the lookup is back
        // beside the executable.
        const ScopedProgramFiles files (presetFile.getFile());
        EXPECT_EQ (Articulation::getPresetFile(), presetFile.getFile());
    }
    EXPECT_EQ (Articulation::getPresetFile(), beside);
}

TEST_F (RvgPresetTest, NamedPresetsGetEntriesWithTheirPositionAsId)
{
    auto panel = panelReading (threePresets);

    // An id is the element's position among all children counted from 1, named or not: Short is 1,
    // the unnamed element would be 2, Mine is 3.
    EXPECT_EQ (itemIds (*panel), (std::vector<int> { 1, 3 }));
    EXPECT_EQ (panel->presetCombo->getItemText (0), "Short");
    EXPECT_EQ (panel->presetCombo->getItemText (1), "Mine");
    // Nothing is selected at start, so the panel keeps its own values and shows no dialog.
    EXPECT_EQ (panel->presetCombo->getSelectedId(), 0);
    EXPECT_EQ (panel->presetCombo->getTextWhenNothingSelected(), "Select RVG preset");
    EXPECT_EQ (panel->presetCombo->getTextWhenNoChoicesAvailable(), "No RVG preset");
    expectValues (*panel, newPanelValues);
    EXPECT_EQ (dialogs.calls.size(), 0u);
}

TEST_F (RvgPresetTest, ChoosingAPresetCopiesItsValues)
{
    auto panel = panelReading (threePresets);

    // The notification is asynchronous, so the values change only once the message loop runs; the
    // loop is pumped until presetName shows the chosen entry.
    panel->presetCombo->setSelectedId (3, juce::sendNotificationAsync);
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return panel->presetName == "Mine"; }));
    expectValues (*panel, { 0.2f, 0.8f, 0.4f, 0.6f });

    panel->presetCombo->setSelectedId (1, juce::sendNotificationAsync);
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return panel->presetName == "Short"; }));
    expectValues (*panel, { 0.1f, 0.4f, 0.1f, 0.25f });

    // The grid is not touched.
    EXPECT_EQ (panel->rows.size(), 4);
    EXPECT_EQ (panel->velocityBoxes[0]->value, 93.0f);
}

TEST_F (RvgPresetTest, MissingOrBadNumbersCountAsZero)
{
    // The root and element names differ from those in threePresets yet still give an entry; the
    // unreadable number and the two absent attributes read as 0, while 2.5 is kept even though it
    // is above 1.
    auto panel = panelReading ("<R><P name=\"Odd\" value_maxVelo_min=\"abc\" value_maxVelo_max=\"2.5\"/></R>");
    panel->presetCombo->setSelectedId (1, juce::sendNotificationAsync);
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return panel->presetName == "Odd"; }));
    expectValues (*panel, { 0.0f, 2.5f, 0.0f, 0.0f });
}

TEST_F (RvgPresetTest, LookUpSelectsTheNamedPresetWithExactlyTheseValues)
{
    // searched is passed to SetRvgPresetFromData, selectedId is the entry it must then select (0
    // for none), and after holds the values the panel must end with.
    struct Case
    {
        const char* name;
        Values searched;
        int selectedId;
        Values after;
    };
    // Only a named element whose four values match exactly, in this order, is selected: 0.81
    // instead of 0.8 or swapped pairs find nothing, and the unnamed element has no entry to
    // select.
    const Case cases[] = {
        { "first preset", { 0.1f, 0.4f, 0.1f, 0.25f }, 1, { 0.1f, 0.4f, 0.1f, 0.25f } },
        { "preset after an unnamed element", { 0.2f, 0.8f, 0.4f, 0.6f }, 3, { 0.2f, 0.8f, 0.4f, 0.6f } },
        { "one value off", { 0.2f, 0.81f, 0.4f, 0.6f }, 0, newPanelValues },
        { "values in another order", { 0.4f, 0.6f, 0.2f, 0.8f }, 0, newPanelValues },
        { "unnamed element's values", { 0.7f, 0.7f, 0.7f, 0.7f }, 0, newPanelValues },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh panel for each case, so an earlier selection cannot carry over.
        auto panel = panelReading (threePresets);

        panel->SetRvgPresetFromData (c.searched.maxVeloMin, c.searched.maxVeloMax, c.searched.minVeloMin,
                                     c.searched.minVeloMax);
        // The selection is checked straight after the call, the values only after pumping, so any
        // change queued by the combo has reached the panel.
        EXPECT_EQ (panel->presetCombo->getSelectedId(), c.selectedId);
        GuiTest::pump (50);
        expectValues (*panel, c.after);
    }
}

TEST_F (RvgPresetTest, MissingFileIsReportedByEveryNewPanel)
{
    // Points the lookup at a file that does not exist, so each panel built below finds no presets.
    const ScopedProgramFiles files (presetFile.getFile().getSiblingFile ("no-such-presets.xml"));

    for (int i = 1; i <= 2; ++i)
    {
        Articulation panel (nullptr);
        // The count grows by one with each panel, so every new panel reports the missing file, not
        // only the first.
        ASSERT_EQ (dialogs.count ("message"), i);
        EXPECT_EQ (dialogs.calls.back().title, "Instrument Editor");
        EXPECT_EQ (dialogs.calls.back().message, "Error! \n\rRVG_Ini.xml file not found! \n\rPlease contact support.");
        EXPECT_EQ (panel.presetCombo->getNumItems(), 0);
        EXPECT_EQ (panel.presetRoot, nullptr);

        // Without presets the panel works on with its own values.
        panel.SetRvgPresetFromData (0.3f, 1.0f, 0.3f, 0.5f);
        expectValues (panel, newPanelValues);
        EXPECT_EQ (panel.rows.size(), 4);
    }
}

TEST_F (RvgPresetTest, UnparsableFilePrintsOneLine)
{
    // A cut-off element, an empty file and plain text must each print the single line, leave the
    // combo empty and show no dialog.
    const char* broken[] = { "<RVG_PRESETS><PRESET name=\"x\"", "", "not xml at all" };
    for (const char* content : broken)
    {
        SCOPED_TRACE (content);
        // CaptureStdout comes from gtest's internal namespace; it catches what the panel prints
        // while it is built.
        testing::internal::CaptureStdout();
        auto panel = panelReading (content);
        const auto printed = testing::internal::GetCapturedStdout();

        EXPECT_EQ (printed, "error while reading RVG preset XML file !\n");
        EXPECT_EQ (panel->presetCombo->getNumItems(), 0);
        EXPECT_EQ (dialogs.calls.size(), 0u);
    }
}

TEST_F (RvgPresetTest, ShippedFileOffersNamedPresetsIncludingTheNewPanelValues)
{
    // The source tree lies above the build folder that holds the test program.
    auto folder = juce::File ("/proc/self/exe").getLinkedTarget().getParentDirectory();
    juce::File shipped;
    // Looks in the executable's folder and at most three above it, stopping at the first that
    // holds both resources/RVG_Ini.xml and an editor folder.
    for (int up = 0; up < 4 && shipped == juce::File(); ++up, folder = folder.getParentDirectory())
        if (folder.getChildFile ("resources/RVG_Ini.xml").existsAsFile() && folder.getChildFile ("editor").isDirectory())
            shipped = folder.getChildFile ("resources/RVG_Ini.xml");
    if (shipped == juce::File())
        GTEST_SKIP() << "source tree not found above the test program";

    auto panel = panelReading (shipped.loadFileAsString());
    ASSERT_NE (panel->presetRoot, nullptr);
    EXPECT_GE (panel->presetCombo->getNumItems(), 4);
    // With every element named, each child gets one entry, so the item count equals the child
    // count.
    EXPECT_EQ (panel->presetCombo->getNumItems(), panel->presetRoot->getNumChildElements()) << "every preset is named";

    for (auto* element : panel->presetRoot->getChildIterator())
    {
        SCOPED_TRACE (element->getStringAttribute ("name"));
        // A missing attribute reads as -1 and so fails the positivity checks below.
        const double topMin = element->getDoubleAttribute ("value_maxVelo_min", -1.0);
        const double topMax = element->getDoubleAttribute ("value_maxVelo_max", -1.0);
        const double bottomMin = element->getDoubleAttribute ("value_minVelo_min", -1.0);
        const double bottomMax = element->getDoubleAttribute ("value_minVelo_max", -1.0);
        EXPECT_GT (topMin, 0.0);
        EXPECT_GT (bottomMin, 0.0);
        EXPECT_LE (topMin, topMax);
        EXPECT_LE (bottomMin, bottomMax);
        EXPECT_LE (bottomMax, topMax) << "soft layers do not ring longer than loud ones";

        // Saving spaces the layers' times evenly in single precision; the top layer must come
        // out exactly at the preset's top values, or reopening would not find the preset.
        for (int rowCount = 2; rowCount <= 128; ++rowCount)
        {
            // For each row count from 2 to 128, the step between layers is the top-to-bottom
            // difference divided by rows minus one, all in float; e.g. 3 rows give 2 steps, and 2
            // times the step plus the bottom must give the top value with no rounding left over.
            const float steps = (float) (rowCount - 1);
            const float stepMin = ((float) topMin - (float) bottomMin) / steps;
            const float stepMax = ((float) topMax - (float) bottomMax) / steps;
            EXPECT_EQ (steps * stepMin + (float) bottomMin, (float) topMin) << rowCount << " rows";
            EXPECT_EQ (steps * stepMax + (float) bottomMax, (float) topMax) << rowCount << " rows";
        }
    }

    // A saved instrument that kept a new panel's values finds its preset again.
    panel->SetRvgPresetFromData (newPanelValues.maxVeloMin, newPanelValues.maxVeloMax, newPanelValues.minVeloMin,
                                 newPanelValues.minVeloMax);
    // Any non-zero id means some named preset holds exactly 0.3, 1.0, 0.3 and 0.5.
    EXPECT_NE (panel->presetCombo->getSelectedId(), 0);
}
