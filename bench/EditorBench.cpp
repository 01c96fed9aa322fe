// The editor with large instruments: 1 000 articulations must open in well under a second (no
// step may walk every panel per addition, and the preset file is read once); an idle window
// with 1 000 articulations or a 127 x 127 grid must use under 1 % of a core; a repaint of the
// front panel must stay under a frame (16 ms). A grid of 127 x 16 filled cells paints with the
// samples' outlines at a cost close to that of the names alone.
#include "Articulation.h"
#include "ArticulationHost.h"
#include "Instrument.h"
#include "InstrumentData.h"
#include "InstrumentTransfer.h"
#include "CommandIds.h"
#include "MainComponent.h"
#include "PanelStack.h"
#include "SampleCell.h"
#include "SampleEnvelopes.h"
#include "ScopedProgramFiles.h"
#include "SilentDialogs.h"
#include "TestAudioFiles.h"

#include <benchmark/benchmark.h>

#include <ctime>

#if JUCE_LINUX
namespace juce
{
// JUCE's own loop step (juce_linux_Messaging.cpp): blocks until the next event, as the program's
// message loop does, where runDispatchLoopUntil polls every millisecond.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce
#endif

namespace
{

/** Silent dialogs whose file chooser, once given an answer, gives it at once. */
struct ChooserAnswering : SilentDialogs
{
    bool chooseFileToOpen (const juce::String& title, const juce::File& from, const juce::String& patterns,
                           juce::File& result) override
    {
        if (answer == juce::File())
            return SilentDialogs::chooseFileToOpen (title, from, patterns, result);
        result = answer;
        return true;
    }
    juce::File answer;
};

struct TransferSetup
{
    TransferSetup()
    {
        UserDialogs::install (&dialogs);
        presets.getFile().replaceWithText (
            "<RVG><PRESET name=\"Medium\" value_maxVelo_min=\"0.3\" value_maxVelo_max=\"1.0\""
            " value_minVelo_min=\"0.3\" value_minVelo_max=\"0.5\"/></RVG>");

        // 1 000 articulations of four layers with two cells each, over four short samples.
        auto sample = folder.file ("hit.wav");
        TestAudioFiles::write (sample, "wav", 44100.0, 1, 16, 4410, TestAudioFiles::sine (300.0, 44100.0));
        CInstrument model (44100);
        unsigned long index = 0;
        model.loadWaveToPool (sample.getFullPathName().toRawUTF8(), index);
        model.articulations.resize (1000);
        for (auto& articulation : model.articulations)
            for (unsigned long j = 0; j < 4; ++j)
            {
                articulation.SetLayerVelocity (j, (int) j * 30);
                articulation.AddWaveIdx (index, j, 0, 0);
                articulation.AddWaveIdx (kEmptyWaveIdx, j, 1, 0);
            }
        file = folder.file ("large.kci");
        model.ConvertInstrument (file.getFullPathName().toRawUTF8());
        // Made last: its first panel reads the presets and would ask the real dialogs.
        mainComponent = std::make_unique<MainComponent>();
        mainComponent->setSize (800, 627);
    }

    ~TransferSetup()
    {
        UserDialogs::install (nullptr);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    ChooserAnswering dialogs; // the window keeps the dialogs it was made with
    juce::TemporaryFile presets { ".xml" };
    ScopedProgramFiles files { presets.getFile() };
    TestAudioFiles::TempFolder folder;
    juce::File file;
    std::unique_ptr<MainComponent> mainComponent;
    MainComponent& main() { return *mainComponent; }
    CInstrument& model() { return *mainComponent->sound().instrumentModel; }
    Instrument& stack() { return mainComponent->articulationPanels().stack(); }
};

TransferSetup& setup()
{
    static TransferSetup instance;
    return instance;
}

// From the file on disk to a filled editor: load, check it fits, build every panel.
void Open1000Articulations (benchmark::State& state)
{
    auto& s = setup();
    for (auto _ : state)
    {
        CInstrument loaded (44100);
        if (! loaded.LoadCompressedInstrument (s.file.getFullPathName().toRawUTF8()))
            state.SkipWithError ("the instrument did not load");
        juce::String reason;
        if (! InstrumentTransfer::fitsEditor (loaded, reason))
            state.SkipWithError (reason.toRawUTF8());
        loaded.MoveContentTo (s.model());
        s.main().articulationPanels().fillFrom (s.model());
        benchmark::DoNotOptimize (s.stack().panels.size());
    }
    state.counters["articulations"] = (double) s.stack().panels.size();
}
BENCHMARK (Open1000Articulations)->Unit (benchmark::kMillisecond)->Iterations (3);

Articulation& showOneArticulation();

/** A ".kci" of about 100 MB made once into the temporary folder: 40 articulations of four
    layers with four cells, each cell its own 0.6 s of stereo noise (which compresses little). */
juce::File hundredMegabyteInstrument()
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("korv-bench-100mb.kci");
    if (file.existsAsFile())
        return file;
    CInstrument model (44100);
    juce::Random random (100);
    model.articulations.resize (40);
    for (auto& articulation : model.articulations)
        for (unsigned long layer = 0; layer < 4; ++layer)
        {
            articulation.SetLayerVelocity (layer, (int) (3 - layer) * 30);
            for (unsigned long slot = 0; slot < 4; ++slot)
            {
                auto wave = std::make_unique<CWaveData>();
                wave->sampleRate = 44100;
                wave->channelsCount = 2;
                wave->stereo = true;
                wave->samplesCount = 2 * 26000;
                wave->floatData = new float[wave->samplesCount];
                for (uint32_t i = 0; i < wave->samplesCount; ++i)
                    wave->floatData[i] = random.nextFloat() * 1.8f - 0.9f;
                wave->compressFloatData();
                articulation.AddWaveIdx (model.wavePool.AddWaveData (wave.release()), layer, slot, 0);
            }
        }
    const auto temporary = file.getSiblingFile ("korv-bench-100mb-part.kci");
    if (model.ConvertInstrument (temporary.getFullPathName().toRawUTF8()))
        temporary.moveFileTo (file);
    return file;
}

// From the click on Open (the chooser answering at once) to an editor filled with a 100 MB
// instrument: the whole path a user waits on, load, check, transfer, panels.

void OpenHundredMegabytesThroughTheWindow (benchmark::State& state)
{
    auto& s = setup();
    s.dialogs.answer = hundredMegabyteInstrument();
    for (auto _ : state)
    {
        showOneArticulation();
        s.main().commandManager().invokeDirectly (CommandIds::openInstrument, false);
        if (s.stack().panels.size() != 40)
            state.SkipWithError ("the instrument did not open");
    }
    state.counters["megabytes"] = (double) s.dialogs.answer.getSize() / 1.0e6;
    s.dialogs.answer = juce::File();
}
BENCHMARK (OpenHundredMegabytesThroughTheWindow)->Unit (benchmark::kMillisecond)->Iterations (3);

/** A window with one empty articulation, each benchmark starting from it whatever ran before. */
Articulation& showOneArticulation()
{
    auto& s = setup();
    CInstrument empty (44100);
    empty.articulations.resize (1);
    empty.MoveContentTo (s.model());
    s.main().articulationPanels().fillFrom (s.model());
    return *s.main().articulationPanels().shown();
}


/** The share of one core the process uses while the message loop runs idle for a second. */
double idleCoreShare()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200); // let pending work finish
    const auto cpuBefore = std::clock();
    const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
#if JUCE_LINUX
    bool done = false;
    juce::Timer::callAfterDelay (1000, [&done] { done = true; });
    while (! done)
        juce::dispatchNextMessageOnSystemQueue (false);
#else
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);
#endif
    const double cpuMs = 1000.0 * (double) (std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    return cpuMs / (juce::Time::getMillisecondCounterHiRes() - wallBefore);
}

/** Runs the benchmark's iterations as idle seconds and reports the last one's share. */
void measureIdle (benchmark::State& state)
{
    double share = 0.0;
    for (auto _ : state)
        share = idleCoreShare();
    state.counters["core_percent"] = 100.0 * share;
}

// A small window, to read the figures below against.
void IdleWithOneEmptyArticulation (benchmark::State& state)
{
    showOneArticulation();
    measureIdle (state);
}
BENCHMARK (IdleWithOneEmptyArticulation)->Unit (benchmark::kMillisecond)->Iterations (2);

// An idle window: no timer per cell, no work per panel.
void IdleWith1000Articulations (benchmark::State& state)
{
    auto& s = setup();
    CInstrument loaded (44100);
    loaded.LoadCompressedInstrument (s.file.getFullPathName().toRawUTF8());
    loaded.MoveContentTo (s.model());
    s.main().articulationPanels().fillFrom (s.model());
    measureIdle (state);
}
BENCHMARK (IdleWith1000Articulations)->Unit (benchmark::kMillisecond)->Iterations (2);

void IdleWithA127x127Grid (benchmark::State& state)
{
    auto& panel = showOneArticulation();
    panel.resizeGrid (127, 127);
    measureIdle (state);
    state.counters["cells"] = (double) (panel.rows.size() * panel.numColumns);
}
BENCHMARK (IdleWithA127x127Grid)->Unit (benchmark::kMillisecond)->Iterations (2);

// What a repaint of the whole window costs with a 127 x 127 grid in front, painted into an
// image as the window's repaint would.
void RepaintTheFrontPanel (benchmark::State& state)
{
    auto& s = setup();
    showOneArticulation().resizeGrid (127, 127);
    juce::Image image (juce::Image::RGB, 800, 627, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        s.main().paintEntireComponent (g, false);
    }
}
BENCHMARK (RepaintTheFrontPanel)->Unit (benchmark::kMillisecond);

/** A panel of 127 rows of 16 cells, each cell its own sample (0.1 s of a decaying noise), on
    a host of its own whose outlines can be switched off: the cells then paint as they did
    before they drew any. */
struct FilledGrid : ArticulationHost
{
    FilledGrid()
    {
        juce::Random random (16);
        for (int i = 0; i < kRows * kColumns; ++i)
        {
            auto wave = std::make_unique<CWaveData>();
            wave->sampleRate = 44100;
            wave->channelsCount = 1;
            wave->samplesCount = 4410;
            wave->floatData = new float[wave->samplesCount];
            for (uint32_t f = 0; f < wave->samplesCount; ++f)
                wave->floatData[f] = (random.nextFloat() * 1.6f - 0.8f) * (1.0f - (float) f / 4410.0f);
            wave->compressFloatData();
            model.wavePool.AddWaveData (wave.release());
        }
        panel.resizeGrid (kRows, kColumns);
        for (auto* row : panel.rows)
            for (auto* cell : row->cells)
                cell->setCellInfoFromInstrument (cell->slotNumber, {});
    }

    juce::Point<int> hostSize() const override { return { 800, 627 }; }
    CInstrument* editedInstrument() override { return &model; }
    void auditionWave (int) override {}
    SampleEnvelopes* sampleEnvelopes() override { return withOutlines ? &envelopes : nullptr; }

    /** Paints every cell into `image` (one cell's size, reused): the rows are as wide as the
        window, and painting a row would leave out the cells past its right edge. */
    void paintAllCells (juce::Image& image)
    {
        for (auto* row : panel.rows)
            for (auto* cell : row->cells)
            {
                juce::Graphics g (image);
                cell->paintEntireComponent (g, false);
            }
    }

    static constexpr int kRows = 127;
    static constexpr int kColumns = 16;
    CInstrument model { 44100 };
    SampleEnvelopes envelopes;
    bool withOutlines = true;
    Articulation panel { this };
};

void paintFilledGrid (benchmark::State& state, bool withOutlines)
{
    setup(); // the presets and dialogs the panel reads
    static FilledGrid grid;
    grid.withOutlines = withOutlines;
    auto* firstCell = grid.panel.rows.getFirst()->cells.getFirst();
    juce::Image image (juce::Image::RGB, firstCell->getWidth(), firstCell->getHeight(), true);
    if (withOutlines)
    {
        // The outlines measured and cached before the clock starts: the first paint asks.
        grid.paintAllCells (image);
        grid.envelopes.cache().waitUntilIdle();
    }
    for (auto _ : state)
        grid.paintAllCells (image);
    state.counters["cells"] = (double) (grid.panel.rows.size() * grid.panel.numColumns);
    state.counters["outlines_measured"] = (double) grid.envelopes.cache().ReplyMeasurements();
}

// The whole grid of 127 x 16 filled cells painted, every cell with its sample's outline from
// the cache, against the same grid painted with names and levels only.
void PaintA127x16FilledGridWithOutlines (benchmark::State& state)
{
    paintFilledGrid (state, true);
}
BENCHMARK (PaintA127x16FilledGridWithOutlines)->Unit (benchmark::kMillisecond);

void PaintA127x16FilledGridWithoutOutlines (benchmark::State& state)
{
    paintFilledGrid (state, false);
}
BENCHMARK (PaintA127x16FilledGridWithoutOutlines)->Unit (benchmark::kMillisecond);
} // namespace
