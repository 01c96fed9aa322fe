// Filling the editor from an opened instrument: 1 000 articulations must open in well under a
// second (no step may walk every panel per addition, and the preset file is read once).
#include "Articulation.h"
#include "Instrument.h"
#include "InstrumentData.h"
#include "InstrumentTransfer.h"
#include "MainComponent.h"
#include "TestAudioFiles.h"
#include "SilentDialogs.h"

#include <benchmark/benchmark.h>

namespace
{

struct TransferSetup
{
    TransferSetup()
    {
        UserDialogs::install (&dialogs);
        presets.getFile().replaceWithText (
            "<RVG><PRESET name=\"Medium\" value_maxVelo_min=\"0.3\" value_maxVelo_max=\"1.0\""
            " value_minVelo_min=\"0.3\" value_minVelo_max=\"0.5\"/></RVG>");
        Articulation::setPresetFileForTesting (presets.getFile());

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
        main.setSize (800, 627);
    }

    ~TransferSetup()
    {
        Articulation::setPresetFileForTesting ({});
        UserDialogs::install (nullptr);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    SilentDialogs dialogs;
    juce::TemporaryFile presets { ".xml" };
    TestAudioFiles::TempFolder folder;
    juce::File file;
    MainComponent main;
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
        loaded.MoveContentTo (*s.main.instrumentModel);
        s.main.fillDataFromInstrument (*s.main.instrumentModel);
        benchmark::DoNotOptimize (s.main.articulationStack->panels.size());
    }
    state.counters["articulations"] = (double) s.main.articulationStack->panels.size();
}
BENCHMARK (Open1000Articulations)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace
