// Whatever the loader accepts goes file -> editor panels -> model -> file -> model. Invariants:
// every panel's rows, velocity boxes and counts agree and every row has numColumns cells; the
// panels give back the file's names, volumes, release times and slots (rows padded to the
// widest); the velocities obey the editor's rules; and the file written from them loads again.
#include "Articulation.h"
#include "InstrumentData.h"
#include "InstrumentTransfer.h"
#include "ScopedProgramFiles.h"
#include "SilentDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{
void checkAt (bool condition, int line, const char* what)
{
    if (condition)
        return;
    std::fprintf (stderr, "invariant broken at line %d: %s\n", line, what);
    std::abort();
}
#define check(condition) checkAt ((condition), __LINE__, #condition)


struct Environment
{
    Environment()
    {
        UserDialogs::install (&dialogs);
        presets.getFile().replaceWithText (
            "<RVG><PRESET name=\"Medium\" value_maxVelo_min=\"0.3\" value_maxVelo_max=\"1.0\""
            " value_minVelo_min=\"0.3\" value_minVelo_max=\"0.5\"/></RVG>");
        output = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("korv-fuzz-transfer-" + juce::String ((int) getpid()) + ".kci");
    }

    juce::ScopedJuceInitialiser_GUI gui;
    SilentDialogs dialogs;
    juce::TemporaryFile presets { ".xml" };
    ScopedProgramFiles files { presets.getFile() };
    juce::File output;
};

void checkPanel (const Articulation& panel)
{
    check (panel.rows.size() == panel.numRows);
    check (panel.velocityBoxes.size() == panel.numRows);
    check ((int) panel.rowsBox->value == panel.numRows);
    check ((int) panel.columnsBox->value == panel.numColumns);
    for (auto* row : panel.rows)
        check (row->cells.size() == panel.numColumns);
}

bool sameFloat (float a, float b)
{
    return a == b || (a != a && b != b);
}

void checkSameContent (const CInstrumentArticulation& read, const CInstrumentArticulation& written)
{
    check (read.name == written.name);
    check (sameFloat (read.ReplyMinReleaseTime(), written.ReplyMinReleaseTime()));
    check (sameFloat (read.ReplyMaxReleaseTime(), written.ReplyMaxReleaseTime()));
    check (read.layers.size() == written.layers.size());

    size_t columns = 0;
    for (const auto& layer : read.layers)
        columns = std::max (columns, layer.multyWaves.size());

    for (size_t j = 0; j < read.layers.size(); ++j)
    {
        const auto& p = read.layers[j];
        const auto& q = written.layers[j];
        check (sameFloat (p.minVolume, q.minVolume) && sameFloat (p.maxVolume, q.maxVolume));
        check (sameFloat (p.minReleaseTime, q.minReleaseTime) && sameFloat (p.maxReleaseTime, q.maxReleaseTime));
        check (q.multyWaves.size() == columns);
        for (size_t k = 0; k < columns; ++k)
            check (q.multyWaves[k].waveIdx == (k < p.multyWaves.size() ? p.multyWaves[k].waveIdx : kEmptyWaveIdx));

        // The editor's rules: the bottom layer from 0, none above 126, none below the one under it.
        check (j == 0 ? q.minVelocity == 0 : q.minVelocity >= 0 && q.minVelocity <= 126);
        if (j > 0)
            check (q.minVelocity >= written.layers[j - 1].minVelocity);
    }

    // A file whose velocities already rise strictly from 0 to at most 126 keeps them.
    bool keepsRules = true;
    for (size_t j = 0; j < read.layers.size(); ++j)
    {
        const int v = read.layers[j].minVelocity;
        keepsRules = keepsRules && (j == 0 ? v == 0 : v > read.layers[j - 1].minVelocity && v <= 126);
    }
    if (keepsRules)
        for (size_t j = 0; j < read.layers.size(); ++j)
            check (read.layers[j].minVelocity == written.layers[j].minVelocity);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Never destroyed: JUCE's own statics go first at exit, and its shutdown would then free
    // them twice.
    static auto& environment = *new Environment();

    CInstrument model (44100);
    if (! model.LoadCompressedInstrumentFromMemory (data, size))
        return 0;
    juce::String reason;
    if (! InstrumentTransfer::fitsEditor (model, reason))
    {
        check (reason.isNotEmpty());
        return 0;
    }

    // Panels without a main window: cells cannot measure levels, and do not need to, because
    // untouched panels write back the file's own volumes.
    juce::OwnedArray<Articulation> panels;
    for (const auto& articulation : model.articulations)
    {
        auto* panel = panels.add (new Articulation (nullptr));
        InstrumentTransfer::articulationToPanel (articulation, *panel);
        checkPanel (*panel);
    }

    const auto read = model.articulations;
    check (InstrumentTransfer::panelsToModel (panels, model));
    check (model.articulations.size() == read.size());
    for (size_t i = 0; i < read.size(); ++i)
        checkSameContent (read[i], model.articulations[i]);

    const auto path = environment.output.getFullPathName();
    check (model.ConvertInstrument (path.toRawUTF8()));
    CInstrument reopened (44100);
    check (reopened.LoadCompressedInstrument (path.toRawUTF8()));
    check (reopened.articulations.size() == read.size());
    return 0;
}
