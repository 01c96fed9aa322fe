#include "SampleExport.h"

#include "FileNames.h"
#include "InstrumentData.h"
#include "OutputFolder.h"
#include "ToolOutput.h"
#include "WaveExporter.h"

#include <atomic>
#include <juce_core/juce_core.h>
#include <mutex>

bool SampleExport::write (const CInstrument& instrument, unsigned int rate, const OutputFolder& folder,
                          ToolOutput& output, std::string& problem)
{
    const size_t count = instrument.wavePool.wavesCount;
    FileNames names;
    fileNames.clear();
    for (size_t i = 0; i < count; ++i)
        fileNames.push_back (names.unique (instrument.wavePool.GetDisplayName (i)) + ".wav");

    std::atomic<size_t> next { 0 };
    std::atomic<size_t> floats { 0 };
    std::atomic<bool> failed { false };
    std::mutex progressLock;
    size_t done = 0;
    std::string failedName, failedWhy;

    // Each sample is decoded and written on its own; the pool is only read.
    const auto work = [&] {
        for (size_t i = next++; i < count && ! failed; i = next++)
        {
            int bits = 0;
            std::string why;
            const auto file = folder.file (juce::String::fromUTF8 (fileNames[i].c_str()));
            const bool ok = WaveExporter::write (*instrument.wavePool.ReplyWaveData (i), rate, file, bits, why);
            std::lock_guard<std::mutex> lock (progressLock);
            if (! ok)
            {
                failed = true;
                failedName = fileNames[i];
                failedWhy = why;
                return;
            }
            if (bits == 32)
                ++floats;
            output.progress ("writing samples", ++done, count);
        }
    };
    // A second core from a pool of its own, the calling thread being the first.
    {
        juce::ThreadPool helpers (1);
        juce::WaitableEvent helperDone;
        helpers.addJob ([&] {
            work();
            helperDone.signal();
        });
        work();
        helperDone.wait();
    }

    floatFiles = floats;
    if (failed)
    {
        problem = "cannot write '" + failedName + "': " + failedWhy;
        return false;
    }
    if (floatFiles > 0)
        output.note (std::to_string (floatFiles) + " samples reach full scale and were written as 32-bit float WAVs");
    return true;
}

CSampleMapping SampleExport::mappingOf (CInstrument& instrument) const
{
    CSampleMapping mapping;
    for (size_t i = 0; i < fileNames.size(); ++i)
        mapping.samples.push_back ({ fileNames[i], instrument.wavePool.GetDisplayName (i) });
    for (auto& articulation : instrument.articulations)
    {
        MappedArticulation a;
        a.name = articulation.name;
        a.hasReleaseTimes = true;
        a.minReleaseTime = articulation.ReplyMinReleaseTime();
        a.maxReleaseTime = articulation.ReplyMaxReleaseTime();
        for (auto& layer : articulation.layers)
        {
            MappedLayer l;
            l.hasVelocity = l.hasVolumes = l.hasReleaseTimes = true;
            l.velocity = layer.minVelocity;
            l.minVolume = layer.minVolume;
            l.maxVolume = layer.maxVolume;
            l.minReleaseTime = layer.minReleaseTime;
            l.maxReleaseTime = layer.maxReleaseTime;
            for (unsigned long s = 0; s < layer.ReplyMultyWavesCount(); ++s)
            {
                const auto index = layer.ReplyMultyWaveByNumber (s)->ReplyWaveDataIdxByNumber (0);
                MappedCell cell;
                if (index < fileNames.size())
                {
                    cell.file = fileNames[index];
                    cell.displayName = instrument.wavePool.GetDisplayName (index);
                }
                l.cells.push_back (cell);
            }
            a.layers.push_back (l);
        }
        mapping.articulations.push_back (a);
    }
    return mapping;
}
