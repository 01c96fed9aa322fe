// Prints what a ".kci" file holds, one fact per line, so that shell tests can check a file
// the real program wrote: "samples N", "sample <i> <display name> channels <c> count <n> rate <r>",
// "articulation <name>", "release <min> <max>", "layer <velocity> slots <i> <i>...",
// "values <minVolume> <maxVolume> <minReleaseTime> <maxReleaseTime>" (floats exactly, as
// %.9g). Exit status 1 when the file does not load.
#include "InstrumentData.h"

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: korv_kci_dump <file.kci>\n");
        return 2;
    }
    CInstrument instrument (44100);
    if (! instrument.LoadCompressedInstrument (argv[1]))
    {
        std::printf ("not loaded\n");
        return 1;
    }
    std::printf ("samples %u\n", (unsigned) instrument.wavePool.wavesCount);
    for (unsigned i = 0; i < instrument.wavePool.wavesCount; ++i)
    {
        const auto* wave = instrument.wavePool.ReplyWaveData (i);
        std::printf ("sample %u %s channels %d count %u rate %u\n", i, wave->displayName.c_str(),
                     (int) wave->channelsCount, (unsigned) wave->samplesCount, (unsigned) wave->sampleRate);
    }
    for (auto& articulation : instrument.articulations)
    {
        std::printf ("articulation %s\n", articulation.name.c_str());
        std::printf ("release %.9g %.9g\n", (double) articulation.ReplyMinReleaseTime(),
                     (double) articulation.ReplyMaxReleaseTime());
        for (auto& layer : articulation.layers)
        {
            std::printf ("layer %d slots", (int) layer.minVelocity);
            for (auto& slot : layer.multyWaves)
                std::printf (" %ld", slot.waveIdx == kEmptyWaveIdx ? -1L : (long) slot.waveIdx);
            std::printf ("\n");
            std::printf ("values %.9g %.9g %.9g %.9g\n", (double) layer.minVolume, (double) layer.maxVolume,
                         (double) layer.minReleaseTime, (double) layer.maxReleaseTime);
        }
    }
    return 0;
}
