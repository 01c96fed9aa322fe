// Writes the loader fuzzer's seed instruments into a folder, e.g.
//   build-test/tests/korv_make_loader_seeds fuzz/seeds-fuzz_instrument_loader
// The same instruments are checked by the round-trip test; this tool only writes them.
#include "InstrumentFileSeeds.h"

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (! folder.createDirectory())
    {
        std::fprintf (stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    for (const auto& seed : KciSeeds::allSeeds())
    {
        CInstrument instrument (seed.rate);
        seed.fill (instrument);
        const auto file = folder.getChildFile (juce::String (seed.name) + ".kci");
        if (! instrument.ConvertInstrument (KciTest::pathOf (file).c_str()))
        {
            std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
            return 1;
        }
        std::printf ("%s\n", file.getFullPathName().toRawUTF8());
    }
    return 0;
}
