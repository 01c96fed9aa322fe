/*
 * Streams a pack to disk in pool order. write plans the samples, opens the serializer and puts the
 * opening with the used-sample count. It then takes each encoded sample from OrderedSampleWork in
 * plan order, writing a wave record for used ones and keeping every level. Last, it arranges the
 * articulations and puts the closing. dryRun runs the same ordered reading, measuring a level only
 * where it orders layers and checking headers elsewhere, then arranges the articulations without
 * writing anything.
 */
#include "StreamedPack.h"

#include "InstrumentBuilder.h"
#include "InstrumentFileLayout.h"
#include "OrderedSampleWork.h"
#include "PackPlan.h"
#include "ToolOutput.h"
#include "instrument_serializer.h"

#include <vector>

bool StreamedPack::write (CSampleMapping& mapping, const CReleaseValues& release, uint32_t rate,
                          const std::string& target, const std::string& targetName, ToolOutput& output,
                          std::string& problem)
{
    PackPlan plan (mapping);
    // Computed before any reading, because the closing maps every cell's sample index to its wave
    // number.
    const auto waveNumbers = plan.waveNumbers();
    const std::string cannotWrite = "cannot write '" + targetName + "'";

    CInstrumentSerializer serializer;
    if (!serializer.openWriteFile (target.c_str()))
    {
        problem = cannotWrite;
        return false;
    }
    // The rate record says the rate of the stored waves, which is the pool's.
    CInstrumentFileLayout::putOpening (serializer, rate, plan.usedCount());

    const auto& samples = plan.samples;
    // The job captures `samples` by reference. `work` is declared after `plan`, so on an early
    // return it is destroyed first and its threads are joined while `plan` still exists.
    OrderedSampleWork work (samples.size(), [&] (CSampleFileEncoder& encoder, size_t i, std::string& reason)
                            { return encoder.encode (samples[i].file.c_str(), rate, reason); });
    std::vector<float> levels (samples.size(), 0.0f);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        std::string reason;
        // The encoder returned stays valid only until the next call, so everything needed from it
        // is taken in this iteration.
        const CSampleFileEncoder* encoded = work.next (reason);
        if (encoded == nullptr)
        {
            // The partial output is abandoned rather than closed.
            serializer.abandonWrite();
            problem = plan.problemFor (i, reason);
            return false;
        }
        // Every sample's level is kept, even that of an unused one, because setLevels indexes by
        // sample index.
        levels[i] = encoded->ReplyLevel();
        // A listed sample no cell uses is still read, and can fail the pack, but gets no wave
        // record; this matches usedCount.
        if (samples[i].used)
            serializer.putCompressedWaveRecord (eTagCompressedWave, encoded->IsStereo() ? 2 : 1, encoded->ReplyStream(),
                                                encoded->ReplyBits(), encoded->ReplySamplesCount(),
                                                samples[i].displayName);
        // A full disk is not worth reading the rest of the folder for.
        if (!serializer.writeOk())
        {
            serializer.abandonWrite();
            problem = cannotWrite;
            return false;
        }
        output.progress ("reading samples", i + 1, samples.size());
    }

    plan.setLevels (levels);
    std::vector<CInstrumentArticulation> articulations;
    // arrange needs the levels set just above, and it puts `mapping` in the order that was built.
    InstrumentBuilder::arrange (mapping, plan.cells, release, articulations);
    CInstrumentFileLayout::putClosing (serializer, articulations, waveNumbers);
    // Closing can still fail, for example on the last buffered write.
    if (!serializer.closeFile())
    {
        problem = cannotWrite;
        return false;
    }
    return true;
}

bool StreamedPack::dryRun (CSampleMapping& mapping, const CReleaseValues& release, uint32_t rate, ToolOutput& output,
                           std::string& problem)
{
    PackPlan plan (mapping);
    const auto& samples = plan.samples;
    // What is printed (the layers' order and velocities) needs levels only where they order
    // the layers; the other samples are checked by their headers.
    OrderedSampleWork work (samples.size(),
                            [&] (CSampleFileEncoder& encoder, size_t i, std::string& reason)
                            {
                                const char* file = samples[i].file.c_str();
                                return samples[i].levelNeeded ? encoder.measureLevel (file, rate, reason)
                                                              : encoder.checkHeader (file, rate, reason);
                            });
    std::vector<float> levels (samples.size(), 0.0f);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        std::string reason;
        const CSampleFileEncoder* measured = work.next (reason);
        if (measured == nullptr)
        {
            problem = plan.problemFor (i, reason);
            return false;
        }
        // Samples checked only by header get level 0; their cells do not order any layer.
        levels[i] = samples[i].levelNeeded ? measured->ReplyLevel() : 0.0f;
        output.progress ("reading samples", i + 1, samples.size());
    }

    plan.setLevels (levels);
    std::vector<CInstrumentArticulation> articulations;
    // The articulations are discarded; the result is the reordering of `mapping`.
    InstrumentBuilder::arrange (mapping, plan.cells, release, articulations);
    return true;
}
