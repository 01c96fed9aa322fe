#include "InstrumentFileWriter.h"

#include "InstrumentData.h"
#include "InstrumentFileLayout.h"

#include <juce_core/juce_core.h>
#include <string>
#include <vector>

CInstrumentFileWriter::CInstrumentFileWriter (CInstrument& model)
    : instrument (model), serializer (model.serializer), lastError (model.lastError),
      articulations (model.articulations), wavePool (model.wavePool)
{
}

bool CInstrumentFileWriter::checkSavable (const std::string& subject)
{
    // Everything is checked before the file is opened, so a refused save leaves no trace.
    const auto refuse = [&] (const std::string& why) {
        lastError = "Cannot save " + subject + ": " + why + ".";
        return false;
    };
    for (size_t a = 0; a < articulations.size(); ++a)
        if ((uint64_t) articulations[a].name.size() > CInstrumentSerializer::kMaxRecordLength)
            return refuse ("the name of articulation " + std::to_string (a + 1) + " is too long for the file format");

    const uint32_t rate = wavePool.ReplyWaveData (0)->sampleRate;
    bool anyStored = false;
    for (auto& articulation : articulations)
        for (auto& layer : articulation.layers)
            for (const auto& slot : layer.multyWaves)
            {
                if (slot.waveIdx >= wavePool.wavesCount)
                    continue;
                const auto* wave = wavePool.ReplyWaveData (slot.waveIdx);
                const auto which = "sample " + std::to_string (slot.waveIdx + 1) + " (\"" + wave->displayName + "\")";
                const uint64_t recordLength = (uint64_t) wave->ReplyCompressedDataSizeInBits() / 8
                                              + wave->displayName.size() + CInstrumentSerializer::kWaveFieldsBytes + 1;
                if (wave->ReplyCompressedDataSizeInBits() > CWaveData::kMaxStreamBits
                    || recordLength > CInstrumentSerializer::kMaxRecordLength)
                    return refuse (which + " is too long for the file format");
                // A wave must hold the bytes it claims, or the record would read past its array.
                const size_t streamBytes = (size_t) wave->ReplyCompressedDataSizeInBits() / 8 + 1;
                if (wave->ReplyDataPtr() != nullptr && wave->ReplyCompressedDataSizeInBytes() < streamBytes)
                    return refuse (which + " is damaged: its data is shorter than its length");
                // A sample that can no longer be read as it was opened is left out (below), not
                // a reason to lose the rest of the work.
                if (! wave->IsReadable())
                    continue;
                // The file stores one rate for all its waves.
                if (wave->sampleRate != rate)
                    return refuse ("the samples are not all at one rate (" + std::to_string (wave->sampleRate)
                                   + " Hz and " + std::to_string (rate) + " Hz)");
                anyStored = true;
            }
    if (anyStored && ! CWaveData::IsSaneSampleRate (rate))
        return refuse ("the samples are at " + std::to_string (rate) + " Hz, which is not an audio rate ("
                       + CWaveData::SaneSampleRateRange() + ")");
    return true;
}

bool CInstrumentFileWriter::save (const char* path)
{
    instrument.isLoaded = true;
    lastError.clear();
    const std::string subject = "\"" + std::string (path != nullptr ? path : "") + "\"";
    if (! checkSavable (subject))
        return false;

    // Only the samples that some slot uses are stored, once each, in ascending pool order;
    // waveNumbers maps a pool index to its position in the file. A slot whose index the pool
    // does not hold is written as empty rather than pointing at a wave that is not there.
    // A sample whose opened file was changed since (and that is not in memory whole) cannot be
    // written as it was opened: it is left out, its cells saved empty, and named in
    // samplesLeftOut for the caller to tell.
    const uint32_t poolSize = wavePool.wavesCount;
    std::vector<char> used (poolSize, 0);
    instrument.samplesLeftOut.clear();
    for (auto& articulation : articulations)
        for (auto& layer : articulation.layers)
            for (unsigned long s = 0; s < layer.ReplyMultyWavesCount(); ++s)
            {
                const auto index = layer.ReplyMultyWaveByNumber (s)->ReplyWaveDataIdxByNumber (0);
                if (index < poolSize && used[index] == 0)
                {
                    const bool readable = wavePool.ReplyWaveData (index)->IsReadable();
                    used[index] = readable ? 1 : 2;
                    if (! readable)
                        instrument.samplesLeftOut.push_back (wavePool.ReplyWaveData (index)->displayName);
                }
            }

    std::vector<uint32_t> waveNumbers (poolSize, kEmptyWaveIdx);
    std::vector<unsigned char> wholeStream; // reused from sample to sample
    uint32_t storedCount = 0;
    for (uint32_t i = 0; i < poolSize; ++i)
        if (used[i] == 1)
            waveNumbers[i] = storedCount++;

    if (! serializer.openWriteFile (path))
    {
        lastError = "Cannot save " + subject + ": " + serializer.failureReason() + ".";
        return false;
    }

    // The rate of the stored waves; the pool holds them all at one rate, so sample 0 tells it.
    // Without a pool sample the pool's own rate is written: a rate of 0 is no audio rate, and the
    // same instrument would otherwise be written differently depending on unused samples.
    const uint32_t fileRate = poolSize > 0 ? wavePool.ReplyWaveData (0)->sampleRate : wavePool.sampleRate;
    CInstrumentFileLayout::putOpening (serializer, fileRate, storedCount);
    uint32_t written = 0;
    for (uint32_t i = 0; i < poolSize && serializer.writeOk(); ++i)
    {
        if (waveNumbers[i] == kEmptyWaveIdx)
            continue;
        if (instrument.cancelled())
        {
            serializer.abandonWrite();
            return false;
        }
        const auto* wave = wavePool.ReplyWaveData (i);
        const unsigned char* stream = wave->ReplyDataPtr();
        if (wave->IsInFile())
        {
            // The rest of a sample of an opened file comes from that file, checked: if it changed
            // during this save, the old file stays and the next save leaves the sample out.
            std::string why;
            if (! wave->ReadWholeStream (wholeStream, &why))
            {
                serializer.abandonWrite();
                lastError = "Cannot save " + subject + ": the sample \"" + wave->displayName
                            + "\" could no longer be read as it was opened (" + why
                            + "). Nothing was written; saving again leaves that sample out.";
                return false;
            }
            stream = wholeStream.data();
        }
        serializer.putCompressedWaveRecord (eTagCompressedWave, wave->IsStereo() ? 2 : 1, stream,
                                            wave->ReplyCompressedDataSizeInBits(), wave->ReplySamplesCount(),
                                            wave->displayName);
        ++written;
        if (instrument.saveProgress)
            instrument.saveProgress ((double)written / storedCount);
    }
    CInstrumentFileLayout::putClosing (serializer, articulations, waveNumbers);
    // The last moment a cancel keeps the old file.
    if (instrument.cancelled())
    {
        serializer.abandonWrite();
        return false;
    }
    if (! serializer.closeFile())
    {
        lastError = "Cannot save " + subject + ": " + serializer.failureReason() + ".";
        return false;
    }
    return true;
}
