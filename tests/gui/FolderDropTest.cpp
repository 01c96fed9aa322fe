// Folders dropped into the editor: onto the articulation list they become the articulations
// that the command-line tool's pack makes of them; onto a panel, one articulation fills it.
// Samples are read off the message thread, one undo takes the whole drop, and samples cut to
// the 20 s that are read are named.
#include "ArtListBox.h"
#include "Articulation.h"
#include "GuiTestHelpers.h"
#include "Instrument.h"
#include "InstrumentData.h"
#include "KciTool.h"
#include "SampleDrops.h"
#include "ScriptedDialogs.h"
#include "TestAudioFiles.h"
#include "ToolOutput.h"
#include "WindowDriver.h"

#include <cmath>
#include <gtest/gtest.h>
#include <sstream>

namespace
{
/** A tone of `frequency` Hz at `amplitude`, so that layers differ in level. */
bool writeTone (const juce::File& file, double rate, float amplitude, double frequency, int frames)
{
    file.getParentDirectory().createDirectory();
    return TestAudioFiles::write (file, "wav", rate, 1, 16, frames, TestAudioFiles::sine (frequency, rate, amplitude));
}

/** The target that JUCE hands a drag from inside the program to, at `point` of `window`: the
    component there, or the nearest of its parents, that is interested in it. */
juce::DragAndDropTarget* dragTargetAt (juce::Component& window, juce::Point<int> point,
                                       const juce::DragAndDropTarget::SourceDetails& details)
{
    for (auto* c = window.getComponentAt (point); c != nullptr; c = c->getParentComponent())
        if (auto* target = dynamic_cast<juce::DragAndDropTarget*> (c))
            if (target->isInterestedInDragSource (details))
                return target;
    return nullptr;
}

/** The same for files dragged in from another program. */
juce::FileDragAndDropTarget* fileTargetAt (juce::Component& window, juce::Point<int> point, const juce::StringArray& files)
{
    for (auto* c = window.getComponentAt (point); c != nullptr; c = c->getParentComponent())
        if (auto* target = dynamic_cast<juce::FileDragAndDropTarget*> (c))
            if (target->isInterestedInFileDrag (files))
                return target;
    return nullptr;
}

std::vector<float> decoded (const CWaveData& wave)
{
    std::vector<float> values (wave.ReplySamplesCount());
    if (! values.empty())
        wave.decodeToBuffer (values.data());
    return values;
}

class FolderDropTest : public ::testing::Test
{
protected:
    Instrument& stack() { return main.articulationPanels().stack(); }
    SampleDrops& drops() { return *main.sampleDrops(); }
    CInstrument& model() { return *main.sound().instrumentModel; }

    /** A kit as sound designers name one: layers by velocity marker with round robins, by
        dynamic, and by nothing (then the level decides: "a" is louder than "b" here, against the
        names' order), at 48 kHz for an instrument at 44.1 kHz. */
    juce::File makeKit()
    {
        const auto kit = folder.file ("Kit");
        const double rate = 48000.0;
        EXPECT_TRUE (writeTone (kit.getChildFile ("Snare/Snare_v1_rr1.wav"), rate, 0.2f, 300.0, 4800));
        EXPECT_TRUE (writeTone (kit.getChildFile ("Snare/Snare_v1_rr2.wav"), rate, 0.25f, 310.0, 4800));
        EXPECT_TRUE (writeTone (kit.getChildFile ("Snare/Snare_v2_rr1.wav"), rate, 0.6f, 320.0, 4800));
        EXPECT_TRUE (writeTone (kit.getChildFile ("Snare/Snare_v2_rr2.wav"), rate, 0.7f, 330.0, 4800));
        EXPECT_TRUE (writeTone (kit.getChildFile ("Kick/Kick_ff.wav"), rate, 0.9f, 60.0, 6000));
        EXPECT_TRUE (writeTone (kit.getChildFile ("Kick/Kick_pp.wav"), rate, 0.1f, 60.0, 6000));
        EXPECT_TRUE (writeTone (kit.getChildFile ("Tom/tom a 1.wav"), rate, 0.8f, 150.0, 3000));
        EXPECT_TRUE (writeTone (kit.getChildFile ("Tom/tom a 2.wav"), rate, 0.75f, 150.0, 3000));
        EXPECT_TRUE (writeTone (kit.getChildFile ("Tom/tom b 1.wav"), rate, 0.3f, 150.0, 3000));
        return kit;
    }

    bool waitForDrops() { return WindowDriver::waitForDrops (main); }

    /** `count` long takes at 48 kHz, each long enough that reading it takes many messages' time. */
    juce::StringArray writeTakes (int count, int seconds)
    {
        juce::StringArray files;
        for (int i = 0; i < count; ++i)
        {
            const auto file = folder.file ("take" + juce::String (i) + ".wav");
            EXPECT_TRUE (writeTone (file, 48000.0, 0.5f, 200.0 + i, seconds * 48000));
            files.add (file.getFullPathName());
        }
        return files;
    }

    /** Saves through the window's command, then reads the file back. */
    void saveAndLoad (CInstrument& loaded)
    {
        const auto file = folder.file ("dropped.kci");
        dialogs.files.push_back (file);
        WindowDriver::invoke (main, CommandIds::saveInstrument);
        ASSERT_TRUE (file.existsAsFile());
        ASSERT_TRUE (loaded.LoadCompressedInstrument (file.getFullPathName().toRawUTF8()));
    }

    juce::String cellName (const Articulation& panel, int row, int column)
    {
        const int index = panel.rows[row]->cells[column]->waveIndex;
        return index < 0 ? juce::String() : juce::String (model().wavePool.GetDisplayName ((unsigned long) index));
    }

    ScriptedDialogs dialogs;
    MainComponent main;
    TestAudioFiles::TempFolder folder;
};
} // namespace

TEST_F (FolderDropTest, AFolderOnTheListMakesTheArticulationsThatPackMakes)
{
    const auto kit = makeKit();
    // Dragged from the file browser; the list takes folders only, and only from a file source.
    auto& list = WindowDriver::articulationList (main);
    const juce::DragAndDropTarget::SourceDetails fromBrowser { kit.getFullPathName().quoted(), &WindowDriver::files (main), { 5, 5 } };
    EXPECT_FALSE (list.isInterestedInDragSource ({ kit.getFullPathName().quoted(), &list, { 5, 5 } }));
    EXPECT_FALSE (list.isInterestedInFileDrag ({ kit.getChildFile ("Kick/Kick_ff.wav").getFullPathName() }));
    ASSERT_TRUE (list.isInterestedInDragSource (fromBrowser));
    list.itemDropped (fromBrowser);
    ASSERT_TRUE (waitForDrops());
    ASSERT_EQ (stack().panels.size(), 4); // the empty first articulation, then the kit's three

    CInstrument edited (44100);
    saveAndLoad (edited);

    const auto packed = folder.file ("packed.kci");
    std::ostringstream out, err;
    ToolOutput output (out, err, false);
    ASSERT_EQ (KciTool::run ({ "pack", kit.getFullPathName().toStdString(), "-o", packed.getFullPathName().toStdString(),
                               "--rate", "44100" },
                             output),
               0)
        << err.str();
    CInstrument reference (44100);
    ASSERT_TRUE (reference.LoadCompressedInstrument (packed.getFullPathName().toRawUTF8()));

    ASSERT_EQ (edited.articulations.size(), reference.articulations.size() + 1);
    for (size_t a = 0; a < reference.articulations.size(); ++a)
    {
        const auto& want = reference.articulations[a];
        const auto& got = edited.articulations[a + 1];
        SCOPED_TRACE (want.name);
        EXPECT_EQ (got.name, want.name);
        EXPECT_FLOAT_EQ (got.ReplyMinReleaseTime(), want.ReplyMinReleaseTime());
        EXPECT_FLOAT_EQ (got.ReplyMaxReleaseTime(), want.ReplyMaxReleaseTime());
        ASSERT_EQ (got.layers.size(), want.layers.size());
        for (size_t j = 0; j < want.layers.size(); ++j)
        {
            SCOPED_TRACE ("layer " + std::to_string (j));
            const auto& w = want.layers[j];
            const auto& g = got.layers[j];
            EXPECT_EQ (g.minVelocity, w.minVelocity);
            EXPECT_FLOAT_EQ (g.minVolume, w.minVolume);
            EXPECT_FLOAT_EQ (g.maxVolume, w.maxVolume);
            EXPECT_FLOAT_EQ (g.minReleaseTime, w.minReleaseTime);
            EXPECT_FLOAT_EQ (g.maxReleaseTime, w.maxReleaseTime);
            // The editor keeps a slot for every column; pack ends a layer at its last sample.
            ASSERT_GE (g.ReplyMultyWavesCount(), w.ReplyMultyWavesCount());
            for (unsigned long k = 0; k < g.ReplyMultyWavesCount(); ++k)
            {
                const auto gi = g.multyWaves[k].ReplyWaveDataIdxByNumber (0);
                if (k >= w.ReplyMultyWavesCount())
                {
                    EXPECT_EQ (gi, kEmptyWaveIdx);
                    continue;
                }
                const auto wi = w.multyWaves[k].ReplyWaveDataIdxByNumber (0);
                ASSERT_NE (gi, kEmptyWaveIdx);
                ASSERT_NE (wi, kEmptyWaveIdx);
                EXPECT_EQ (edited.wavePool.GetDisplayName (gi), reference.wavePool.GetDisplayName (wi));
                EXPECT_EQ (decoded (*edited.wavePool.ReplyWaveData (gi)), decoded (*reference.wavePool.ReplyWaveData (wi)));
            }
        }
    }
}

TEST_F (FolderDropTest, AFolderOnAPanelFillsItWithOneArticulation)
{
    const auto kit = makeKit();
    auto& panel = *WindowDriver::shownPanel (main);
    panel.rows[0]->cells[0]->filesDropped ({ kit.getChildFile ("Tom").getFullPathName() }, 5, 5);
    ASSERT_TRUE (waitForDrops());

    ASSERT_EQ (stack().panels.size(), 1);
    EXPECT_EQ (panel.articulationName, "Tom");
    ASSERT_EQ (panel.numRows, 2);
    ASSERT_EQ (panel.numColumns, 2);
    // No marker: the louder stem ("tom a") goes on top although its name sorts first.
    EXPECT_EQ (cellName (panel, 0, 0), "tom a 1");
    EXPECT_EQ (cellName (panel, 0, 1), "tom a 2");
    EXPECT_EQ (cellName (panel, 1, 0), "tom b 1");
    EXPECT_EQ (panel.rows[1]->cells[1]->waveIndex, -1);
    EXPECT_EQ (panel.velocityBoxes[0]->value, 63.0f);

    // A folder with no sample in it changes nothing and says so.
    const auto empty = folder.file ("nothing");
    ASSERT_TRUE (empty.createDirectory().wasOk());
    panel.rows[0]->cells[0]->filesDropped ({ empty.getFullPathName() }, 5, 5);
    ASSERT_TRUE (waitForDrops());
    EXPECT_EQ (cellName (panel, 0, 0), "tom a 1");
    EXPECT_EQ (dialogs.count ("message"), 1);
}

TEST_F (FolderDropTest, AFolderFillsThePanelWhereverOnItsGridItIsDropped)
{
    const auto kit = makeKit();
    const auto tom = kit.getChildFile ("Tom").getFullPathName();
    main.setVisible (true);
    auto& panel = *WindowDriver::shownPanel (main);
    main.editHistory().commitPending();
    auto& row = *panel.rows[0];
    const int belowRows = panel.rows.getLast()->getBottom() + 40;
    const struct
    {
        const char* name;
        juce::Point<int> point;
    } places[] = {
        { "beside a row's cells", main.getLocalPoint (&row, juce::Point<int> (row.cells[0]->getRight() + 100, row.getHeight() / 2)) },
        { "below the rows", main.getLocalPoint (&panel, juce::Point<int> (panel.getWidth() / 2, belowRows)) },
    };
    const juce::DragAndDropTarget::SourceDetails fromBrowser { tom.quoted(), &WindowDriver::files (main), {} };

    for (const auto& place : places)
    {
        SCOPED_TRACE (place.name);
        auto* target = dragTargetAt (main, place.point, fromBrowser);
        ASSERT_NE (target, nullptr);
        target->itemDropped (fromBrowser);
        ASSERT_TRUE (waitForDrops());
        EXPECT_EQ (panel.articulationName, "Tom");
        EXPECT_EQ (cellName (panel, 0, 1), "tom a 2");
        WindowDriver::invoke (main, CommandIds::undo);
        EXPECT_EQ (panel.rows[0]->cells[0]->waveIndex, -1);

        auto* fileTarget = fileTargetAt (main, place.point, { tom });
        ASSERT_NE (fileTarget, nullptr);
        fileTarget->filesDropped ({ tom }, 5, 5);
        ASSERT_TRUE (waitForDrops());
        EXPECT_EQ (cellName (panel, 1, 0), "tom b 1");
        WindowDriver::invoke (main, CommandIds::undo);
    }
}

TEST_F (FolderDropTest, OneUndoTakesTheWholeDrop)
{
    const auto kit = makeKit();
    auto& panel = *WindowDriver::shownPanel (main);
    main.editHistory().commitPending();

    // Onto a panel: the grid as it was, empty, 4 x 1.
    panel.rows[0]->cells[0]->filesDropped ({ kit.getChildFile ("Snare").getFullPathName() }, 5, 5);
    ASSERT_TRUE (waitForDrops());
    ASSERT_EQ (panel.numColumns, 2);
    WindowDriver::invoke (main, CommandIds::undo);
    EXPECT_EQ (panel.numRows, 4);
    EXPECT_EQ (panel.numColumns, 1);
    for (auto* row : panel.rows)
        EXPECT_EQ (row->cells[0]->waveIndex, -1);
    EXPECT_FALSE (main.editHistory().canUndo());

    // Onto the list: the new articulations go; a redo brings them all back, filled.
    WindowDriver::articulationList (main).filesDropped ({ kit.getFullPathName() }, 5, 5);
    ASSERT_TRUE (waitForDrops());
    ASSERT_EQ (stack().panels.size(), 4);
    WindowDriver::invoke (main, CommandIds::undo);
    EXPECT_EQ (stack().panels.size(), 1);
    EXPECT_FALSE (main.editHistory().canUndo());
    WindowDriver::invoke (main, CommandIds::redo);
    ASSERT_EQ (stack().panels.size(), 4);
    EXPECT_EQ (stack().panels[1]->articulationName, "Kick");
    EXPECT_EQ (cellName (*stack().panels[1], 0, 0), "Kick_ff");
}

TEST_F (FolderDropTest, TheWindowAnswersWhileLongSamplesAreRead)
{
    // Six 20 s samples to convert: the drop takes far longer than one message.
    const auto files = writeTakes (6, 20);
    auto& panel = *WindowDriver::shownPanel (main);
    panel.resizeGrid (1, 6);

    bool handled = false;
    bool dropWasRunning = false;
    panel.rows[0]->cells[0]->filesDropped (files, 5, 5);
    juce::MessageManager::callAsync ([&]
                                     {
                                         handled = true;
                                         dropWasRunning = drops().busy();
                                     });
    ASSERT_TRUE (waitForDrops());
    EXPECT_TRUE (handled);
    EXPECT_TRUE (dropWasRunning) << "the message waited for the whole drop";
    for (auto* cell : panel.rows[0]->cells)
        EXPECT_NE (cell->waveIndex, -1);
}

TEST_F (FolderDropTest, ASampleCutTo20SecondsIsNamed)
{
    const auto longFile = folder.file ("long take.wav");
    const auto shortFile = folder.file ("short.wav");
    ASSERT_TRUE (writeTone (longFile, 44100.0, 0.5f, 220.0, 21 * 44100));
    ASSERT_TRUE (writeTone (shortFile, 44100.0, 0.5f, 220.0, 4410));
    auto& panel = *WindowDriver::shownPanel (main);
    panel.rows[0]->cells[0]->filesDropped ({ shortFile.getFullPathName(), longFile.getFullPathName() }, 5, 5);
    ASSERT_TRUE (waitForDrops());

    const int index = panel.rows[1]->cells[0]->waveIndex;
    ASSERT_NE (index, -1);
    EXPECT_EQ (model().wavePool.ReplyWaveData ((unsigned long) index)->ReplyFramesCount(), 20u * 44100u);
    ASSERT_EQ (dialogs.count ("message"), 1);
    const auto& message = dialogs.calls.back().message;
    EXPECT_TRUE (message.contains ("long take.wav")) << message;
    EXPECT_TRUE (message.contains ("20 seconds")) << message;
    EXPECT_FALSE (message.contains ("short.wav")) << message;
}

TEST_F (FolderDropTest, CancelLeavesTheSamplesNotYetReadOut)
{
    const auto files = writeTakes (4, 10);
    auto& panel = *WindowDriver::shownPanel (main);
    panel.resizeGrid (1, 4);
    main.editHistory().commitPending();

    panel.rows[0]->cells[0]->filesDropped (files, 5, 5);
    ASSERT_TRUE (drops().busy());
    EXPECT_TRUE (panel.rows[0]->cells[0]->displayText.startsWith ("reading take0.wav"));
    // Pressed before any sample has come in.
    auto* cancel = dynamic_cast<juce::Button*> (drops().progressView().findChildWithID ("cancelDrop"));
    ASSERT_NE (cancel, nullptr);
    cancel->onClick();
    EXPECT_FALSE (drops().busy());

    // What the workers still finish is thrown away.
    GuiTest::pump (500);
    for (auto* cell : panel.rows[0]->cells)
    {
        EXPECT_EQ (cell->waveIndex, -1);
        EXPECT_EQ (cell->displayText, juce::String());
    }
    EXPECT_EQ (model().wavePool.wavesCount, 0u);
    EXPECT_EQ (dialogs.count ("message"), 0);
}
