// Open then save changes nothing: random instruments go file -> editor -> file and come back equal
// field by field; instruments the editor cannot show are refused whole.
#include "InstrumentTransfer.h"

#include "ArtListBox.h"
#include "Articulation.h"
#include "GuiFixtures.h"
#include "GuiTestHelpers.h"
#include "Instrument.h"
#include "ScriptedDialogs.h"
#include "TestAudioFiles.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>
#include <random>

namespace
{
using TestAudioFiles::TempFolder;

// Drives a MainComponent through its commands. ScriptedDialogs supplies the file choices and logs
// every dialog shown.
struct Editor
{
    // Declared before main, so the dialogs exist for main's whole life and are destroyed after it.
    ScriptedDialogs dialogs;
    std::unique_ptr<MainComponent> main = std::make_unique<MainComponent>();

    Articulation& panel (int i) { return *main->articulationPanels().stack().panels[i]; }
    int panelCount() { return main->articulationPanels().stack().panels.size(); }

    bool open (const juce::File& file)
    {
        // Success is read from the dialog log: an unchanged count of "message" dialogs means no
        // error was shown.
        const int messagesBefore = dialogs.count ("message");
        // Queues the file that the next file dialog will answer with.
        dialogs.files.push_back (file);
        WindowDriver::invoke (*main, CommandIds::openInstrument);
        return dialogs.count ("message") == messagesBefore;
    }

    bool save (const juce::File& file)
    {
        const int messagesBefore = dialogs.count ("message");
        dialogs.files.push_back (file);
        WindowDriver::invoke (*main, CommandIds::saveInstrument);
        return dialogs.count ("message") == messagesBefore;
    }
};

/** Rows, boxes and counts agree, and every row has numColumns cells. */
void expectConsistentGrids (Editor& editor)
{
    for (int i = 0; i < editor.panelCount(); ++i)
    {
        SCOPED_TRACE ("panel " + juce::String (i));
        auto& panel = editor.panel (i);
        EXPECT_EQ (panel.rows.size(), panel.numRows);
        EXPECT_EQ (panel.velocityBoxes.size(), panel.numRows);
        // The rows and columns boxes must show the same counts as the panel's own fields.
        EXPECT_EQ ((int) panel.rowsBox->value, panel.numRows);
        EXPECT_EQ ((int) panel.columnsBox->value, panel.numColumns);
        for (auto* row : panel.rows)
            EXPECT_EQ (row->cells.size(), panel.numColumns);
    }
}

// Compares two loaded models articulation by articulation, layer by layer and slot by slot. Each
// ASSERT on a size returns early, so indexing never runs past the shorter side.
void expectSameModel (CInstrument& a, CInstrument& b)
{
    ASSERT_EQ (a.articulations.size(), b.articulations.size());
    ASSERT_EQ (a.wavePool.wavesCount, b.wavePool.wavesCount);
    for (size_t i = 0; i < a.articulations.size(); ++i)
    {
        SCOPED_TRACE ("articulation " + juce::String ((int) i));
        auto& x = a.articulations[i];
        auto& y = b.articulations[i];
        EXPECT_EQ (x.name, y.name);
        EXPECT_EQ (x.ReplyMinReleaseTime(), y.ReplyMinReleaseTime());
        EXPECT_EQ (x.ReplyMaxReleaseTime(), y.ReplyMaxReleaseTime());
        ASSERT_EQ (x.layers.size(), y.layers.size());
        for (size_t j = 0; j < x.layers.size(); ++j)
        {
            SCOPED_TRACE ("layer " + juce::String ((int) j));
            auto& p = x.layers[j];
            auto& q = y.layers[j];
            EXPECT_EQ (p.minVelocity, q.minVelocity);
            EXPECT_EQ (p.minVolume, q.minVolume);
            EXPECT_EQ (p.maxVolume, q.maxVolume);
            EXPECT_EQ (p.minReleaseTime, q.minReleaseTime);
            EXPECT_EQ (p.maxReleaseTime, q.maxReleaseTime);
            ASSERT_EQ (p.multyWaves.size(), q.multyWaves.size());
            for (size_t k = 0; k < p.multyWaves.size(); ++k)
                EXPECT_EQ (p.multyWaves[k].waveIdx, q.multyWaves[k].waveIdx) << "slot " << k;
        }
    }
}

/** A random instrument that the editor can show: rectangular grids, velocities rising from 0
    at the bottom layer and below 127 at the top, any volumes and release times. The first
    seeds give the edge cases: no rows, one row, rows without columns, a name of raw bytes. */
void makeRandomInstrument (CInstrument& model, const std::vector<unsigned long>& pool, unsigned seed)
{
    // Seeded by the loop counter, so each seed rebuilds the same instrument when a failure is
    // traced.
    std::mt19937 random (seed);
    auto pick = [&] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (random); };
    auto anyFloat = [&] { return std::uniform_real_distribution<float> (0.0f, 4.0f) (random); };

    // Between 1 and 4 articulations.
    const int articulationCount = pick (1, 4);
    model.articulations.resize ((size_t) articulationCount);
    for (int a = 0; a < articulationCount; ++a)
    {
        auto& articulation = model.articulations[(size_t) a];
        // Seed and index make every name distinct across the test.
        articulation.name = "Art " + std::to_string (seed) + "/" + std::to_string (a);
        // Names are 8-bit strings: bytes that are not UTF-8, and even a zero byte, come back.
        if (seed == 3)
            articulation.name = std::string ("K\xe9\0x\xff", 5);
        articulation.SetMinReleaseTime (anyFloat());
        articulation.SetMaxReleaseTime (anyFloat());

        // One column count is used for all layers of an articulation, which keeps its grid
        // rectangular.
        int layers = pick (0, 6), columns = pick (0, 5);
        if (seed == 0)
            layers = 0;
        if (seed == 1)
            layers = 1;
        if (seed == 2)
            columns = 0;

        // The bottom layer starts at velocity 0. Each later layer adds 1 to 126/layers. With 6
        // layers the step is at most 21, so the top layer is at most 5 * 21 = 105, always below
        // 127.
        int velocity = 0;
        for (int j = 0; j < layers; ++j)
        {
            const auto layer = (unsigned long) j;
            articulation.SetLayerVelocity (layer, velocity);
            velocity += pick (1, 126 / layers);
            articulation.SetLayerMinVolume (layer, anyFloat());
            articulation.SetLayerMaxVolume (layer, anyFloat());
            articulation.SetMinReleaseTimeForLayer (layer, anyFloat());
            articulation.SetMaxReleaseTimeForLayer (layer, anyFloat());
            // Trailing empty cells included: the grid keeps its shape.
            for (int k = 0; k < columns; ++k)
            {
                // About two cells in three get a sample; the rest hold kEmptyWaveIdx.
                const bool filled = pick (0, 2) > 0;
                articulation.AddWaveIdx (filled ? pool[(size_t) pick (0, (int) pool.size() - 1)] : kEmptyWaveIdx, layer,
                                         (unsigned long) k, 0);
            }
        }
    }
}

// Holds four generated WAV files in a temporary folder; channel counts alternate between one and
// two.
struct Samples
{
    TempFolder folder;
    std::vector<juce::File> files;

    Samples()
    {
        for (int i = 0; i < 4; ++i)
        {
            auto file = folder.file ("tone" + juce::String (i) + ".wav");
            TestAudioFiles::write (file, "wav", 44100.0, 1 + i % 2, 16, 2000 + 300 * i,
                                   TestAudioFiles::sine (200.0 * (i + 1), 44100.0, 0.2f * (float) (i + 1)));
            files.push_back (file);
        }
    }

    // Loads each file into the model's wave pool and keeps only the indices of loads that
    // succeeded.
    std::vector<unsigned long> addTo (CInstrument& model)
    {
        std::vector<unsigned long> indices;
        for (auto& file : files)
        {
            unsigned long index = 0;
            if (model.loadWaveToPool (file.getFullPathName().toRawUTF8(), index))
                indices.push_back (index);
        }
        return indices;
    }
};

bool load (CInstrument& model, const juce::File& file)
{
    return model.LoadCompressedInstrument (file.getFullPathName().toRawUTF8());
}
} // namespace

TEST (InstrumentTransfer, RandomInstrumentsComeBackFromTheEditorUnchanged)
{
    Samples samples;
    // 24 seeds; seeds 0 to 3 force the edge cases in makeRandomInstrument.
    for (unsigned seed = 0; seed < 24; ++seed)
    {
        SCOPED_TRACE ("seed " + juce::String ((int) seed));
        const auto original = samples.folder.file ("original" + juce::String ((int) seed) + ".kci");
        const auto resaved = samples.folder.file ("resaved" + juce::String ((int) seed) + ".kci");
        {
            // The model is scoped so that it is written and destroyed before the editor reads the
            // file.
            CInstrument model (44100);
            makeRandomInstrument (model, samples.addTo (model), seed);
            ASSERT_TRUE (model.ConvertInstrument (original.getFullPathName().toRawUTF8()));
        }

        Editor editor;
        ASSERT_TRUE (editor.open (original));
        // The grid is complete when the open returns, before any message is delivered.
        expectConsistentGrids (editor);
        // Delivering pending messages must not change the grids that were already complete.
        GuiTest::pump (20);
        expectConsistentGrids (editor);
        // Zero-velocity questions would only come for rows above the bottom one, and the
        // generated velocities rise: none may be asked.
        ASSERT_TRUE (editor.save (resaved));
        EXPECT_EQ (editor.dialogs.count ("yesno"), 0);

        // Both files are reloaded into fresh models, so the comparison covers only what was
        // written to disk.
        CInstrument before (44100), after (44100);
        ASSERT_TRUE (load (before, original));
        ASSERT_TRUE (load (after, resaved));
        expectSameModel (before, after);
    }
}

TEST (InstrumentTransfer, EditorFileEditorFileGivesIdenticalBytes)
{
    Samples samples;
    // A fixed seed makes the six rounds repeat exactly on every run.
    std::mt19937 random (7);
    for (int round = 0; round < 6; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));
        auto first = samples.folder.file ("first.kci"), second = samples.folder.file ("second.kci");
        {
            Editor editor;
            const auto pool = samples.addTo (*editor.main->sound().instrumentModel.get());
            // Rounds use 1, 2, 3, 1, 2, 3 articulations.
            for (int a = 0; a < 1 + round % 3; ++a)
            {
                // A new editor already has panel 0; later panels are added through the same
                // command a user would use.
                if (a > 0)
                    WindowDriver::invoke (*editor.main, CommandIds::addArticulation);
                auto& panel = editor.panel (a);
                // 1 to 5 rows and 0 to 3 columns, so some grids have no columns at all.
                const int rows = 1 + (int) (random() % 5), columns = (int) (random() % 4);
                panel.resizeGrid (rows, columns);
                panel.buttonClicked (panel.autoButton.get());
                // Release values that match no preset, as after a user-edited preset file.
                panel.maxVeloMin = 0.1f * (float) (1 + random() % 9);
                panel.maxVeloMax = 0.7f + 0.01f * (float) (random() % 30);
                panel.minVeloMin = 0.05f * (float) (1 + random() % 5);
                panel.minVeloMax = 0.3f + 0.1f * (float) (random() % 4);
                for (int r = 0; r < rows; ++r)
                    for (int k = 0; k < columns; ++k)
                        if (random() % 3 != 0)
                            panel.fillCell (r, k, {}, (int) pool[random() % pool.size()]);
            }
            GuiTest::pump (20);
            ASSERT_TRUE (editor.save (first));
        }

        // A fresh editor opens the first file and saves it again, so any field lost or changed on
        // open shows up as a byte difference.
        Editor editor;
        ASSERT_TRUE (editor.open (first));
        ASSERT_TRUE (editor.save (second));
        juce::MemoryBlock a, b;
        ASSERT_TRUE (first.loadFileAsData (a));
        ASSERT_TRUE (second.loadFileAsData (b));
        EXPECT_TRUE (a == b) << "sizes " << a.getSize() << " and " << b.getSize();
    }
}

TEST (InstrumentTransfer, EditsAfterOpeningRecomputeWhatTheyChange)
{
    Samples samples;
    auto file = samples.folder.file ("edited.kci");
    {
        CInstrument model (44100);
        const auto pool = samples.addTo (model);
        model.articulations.resize (1);
        auto& articulation = model.articulations[0];
        articulation.SetMinReleaseTime (0.9f);
        articulation.SetMaxReleaseTime (1.9f);
        for (unsigned long j = 0; j < 3; ++j)
        {
            // Layer velocities are 0, 40 and 80.
            articulation.SetLayerVelocity (j, (int) j * 40);
            articulation.SetLayerMinVolume (j, 9.0f); // not what the levels give
            articulation.SetLayerMaxVolume (j, 9.0f);
            articulation.SetMinReleaseTimeForLayer (j, 0.25f);
            articulation.SetMaxReleaseTimeForLayer (j, 0.5f + (float) j);
            articulation.AddWaveIdx (pool[j], j, 0, 0);
        }
        ASSERT_TRUE (model.ConvertInstrument (file.getFullPathName().toRawUTF8()));
    }

    Editor editor;
    ASSERT_TRUE (editor.open (file));
    auto& panel = editor.panel (0);
    // The values come from the articulation's 0.9 and 1.9 rather than from any layer.
    EXPECT_FLOAT_EQ (panel.maxVeloMin, 0.9f) << "the articulation-wide times are shown";
    EXPECT_FLOAT_EQ (panel.maxVeloMax, 1.9f);
    EXPECT_FLOAT_EQ (panel.minVeloMin, 0.25f) << "the bottom values come from layer 0";
    // Layer 0's maximum release time is 0.5 + 0 = 0.5.
    EXPECT_FLOAT_EQ (panel.minVeloMax, 0.5f);

    // Emptying a cell recomputes the volumes from the levels; the release times stay the file's.
    panel.fillCells (0, {}, -1);
    ASSERT_TRUE (editor.main->articulationPanels().writeTo (*editor.main->sound().instrumentModel));
    auto& saved = editor.main->sound().instrumentModel->articulations.at (0);
    // Layer 2 is no longer the file's 9.0, so its volumes were recomputed.
    EXPECT_NE (saved.layers[2].maxVolume, 9.0f);
    // Layer 1 keeps the file's 0.5 + 1 = 1.5.
    EXPECT_FLOAT_EQ (saved.layers[1].maxReleaseTime, 1.5f);

    // Moving the layers makes the release times follow the panel's values again.
    panel.deleteRow (1);
    ASSERT_TRUE (editor.main->articulationPanels().writeTo (*editor.main->sound().instrumentModel));
    auto& reshaped = editor.main->sound().instrumentModel->articulations.at (0);
    ASSERT_EQ (reshaped.layers.size(), 2u);
    // After the delete, the bottom layer takes the panel's minVeloMax of 0.5 and the top layer
    // takes maxVeloMax of 1.9, in place of the file's 0.5 and 2.5.
    EXPECT_FLOAT_EQ (reshaped.layers[0].maxReleaseTime, 0.5f);
    EXPECT_FLOAT_EQ (reshaped.layers[1].maxReleaseTime, 1.9f);
}

TEST (InstrumentTransfer, InstrumentsBeyondTheEditorAreRefusedWhole)
{
    Samples samples;
    struct Case
    {
        const char* what;
        size_t articulations;
        unsigned long layers, slots;
        const char* words;
    };
    // Each case goes just past a limit: 128 layers, 128 slots, one articulation above
    // kMaxArticulations (4097, as the message says), or 20 * 127 * 127 = 322580 cells in all.
    const Case cases[] = {
        { "128 layers", 1, 128, 1, "128 velocity layers" },
        { "128 slots", 1, 1, 128, "a layer of 128 samples" },
        { "too many articulations", InstrumentTransfer::kMaxArticulations + 1, 0, 0, "4097 articulations" },
        { "too many cells", 20, 127, 127, "cells in all" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto file = samples.folder.file ("large.kci");
        {
            CInstrument model (44100);
            const auto pool = samples.addTo (model);
            model.articulations.resize (c.articulations);
            for (auto& articulation : model.articulations)
                for (unsigned long j = 0; j < c.layers; ++j)
                    for (unsigned long k = 0; k < c.slots; ++k)
                        articulation.AddWaveIdx (pool[0], j, k, 0);
            ASSERT_TRUE (model.ConvertInstrument (file.getFullPathName().toRawUTF8()));
        }

        Editor editor;
        // The edited name marks unsaved work, and a discard answer is queued in case the open asks
        // about saving.
        editor.panel (0).articulationName = "Unsaved work";
        editor.dialogs.saveChoices.push_back (UserDialogs::SaveChoice::discard);
        EXPECT_FALSE (editor.open (file));
        ASSERT_FALSE (editor.dialogs.calls.empty());
        // The last message must name the limit that was exceeded.
        EXPECT_TRUE (editor.dialogs.calls.back().message.contains (c.words)) << editor.dialogs.calls.back().message;
        ASSERT_EQ (editor.panelCount(), 1);
        // The refused open leaves the current panel and its name as they were.
        EXPECT_EQ (editor.panel (0).articulationName, "Unsaved work");
    }
}

TEST (InstrumentTransfer, ManyArticulationsWithoutAPresetFileGiveOneMessage)
{
    Samples samples;
    auto file = samples.folder.file ("many.kci");
    {
        CInstrument model (44100);
        // 300 articulations with no layers, so only their count matters.
        model.articulations.resize (300);
        ASSERT_TRUE (model.ConvertInstrument (file.getFullPathName().toRawUTF8()));
    }

    Editor editor;
    const int before = editor.dialogs.count ("message");
    {
        // Points the program files at a preset file that does not exist, for the length of this
        // open.
        const ScopedProgramFiles files (samples.folder.file ("missing.xml"));
        editor.dialogs.files.push_back (file);
        WindowDriver::invoke (*editor.main, CommandIds::openInstrument);
    }
    EXPECT_EQ (editor.panelCount(), 300);
    // A missing preset file gives one message for the whole open, not one per articulation.
    EXPECT_EQ (editor.dialogs.count ("message") - before, 1);
    // After opening, the last articulation is shown and also selected in the list.
    EXPECT_EQ (WindowDriver::shownPanel (*editor.main), &editor.panel (299));
    EXPECT_EQ (WindowDriver::articulationList (*editor.main).getSelectedRow(), 299);
}
