/*
 * Holds an instrument's articulations and its pool of waves, and routes its heavier work
 * elsewhere: file saving and loading go to the file writer and reader, and a sample-rate change is
 * built by CPoolConversion and only then applied. loadWave places a pool index into an
 * articulation's layer and slot, growing the articulation list on demand. Wave files enter the
 * pool through loadWaveToPool, which converts each one to the pool's rate first. A cancel flag,
 * when one is set, is polled through cancelled().
 */
#include "InstrumentData.h"

#include <algorithm>

#include "InstrumentFileReader.h"
#include "InstrumentFileWriter.h"

#include <memory>
#include <string>

CInstrument::CInstrument (unsigned int rate)
    : sampleRate (rate)
{
    wavePool.sampleRate = rate;
}

void CInstrument::loadWave (unsigned long waveIdx, unsigned long articulation, unsigned long layer,
                            unsigned long slot, unsigned long)
{
    if (articulation >= articulations.size())
        articulations.resize (articulation + 1);
    articulations[articulation].AddWaveIdx (waveIdx, layer, slot, 0);
}

void CInstrument::SetSampleRate (unsigned int rate)
{
    // Both stages run in one call: the thread count passed is 0 and the cancel flag never turns
    // true, so the cancelled branch of CommitSampleRate is not taken here.
    CPoolConversion::Progress progress;
    const std::atomic<bool> never { false };
    auto conversion = PrepareSampleRate (rate, 0, progress, never);
    CommitSampleRate (conversion);
}

CPoolConversion CInstrument::PrepareSampleRate (unsigned int rate, unsigned threads, CPoolConversion::Progress& progress,
                                                const std::atomic<bool>& cancel) const
{
    return CPoolConversion::prepare (wavePool, rate, threads, progress, cancel);
}

bool CInstrument::CommitSampleRate (CPoolConversion& conversion)
{
    // Checked before commit, so a cancelled conversion leaves the pool and sampleRate as they
    // were.
    if (conversion.cancelled)
    {
        lastError = kCancelledText;
        return false;
    }
    if (! conversion.commit (wavePool))
    {
        lastError = conversion.error;
        return false;
    }
    // sampleRate moves to the new rate only after the pool accepted the converted waves; on
    // failure both keep their old values.
    sampleRate = conversion.rate;
    lastError.clear();
    return true;
}

void CInstrument::MoveContentTo (CInstrument& other)
{
    other.articulations = std::move (articulations);
    articulations.clear();
    // The target's pool is emptied before it takes these items, and its count is recomputed from
    // them, so its old waves are not kept alongside the new ones.
    other.wavePool.ResetData();
    other.wavePool.items = std::move (wavePool.items);
    other.wavePool.wavesCount = (uint32_t) other.wavePool.items.size();
    other.wavePool.sampleRate = wavePool.sampleRate;
    // This instrument is left empty and unloaded, with its pool rate unchanged.
    wavePool.items.clear();
    wavePool.wavesCount = 0;
    other.isLoaded = isLoaded;
    isLoaded = false;
}

//==============================================================================
bool CInstrument::loadWaveToPool (const char* path, unsigned long& index)
{
    lastError.clear();
    // No file has an empty path; without this test the query would find a wave adopted from
    // an instrument file, whose path is empty.
    if (path == nullptr || path[0] == 0)
    {
        lastError = "no file was given";
        return false;
    }
    if (wavePool.CheckWavePathAlreadyLoaded (path, index))
        return true;

    // Taken before the read: a file that changes while it is read gets another stamp, and the
    // next drop reads it again instead of finding this wave.
    const auto stamp = CWaveDataPool::StampOf (path);
    // On failure lastError already holds the reason, filled in by the read or the conversion.
    auto wave = ReadWaveForPool (path, wavePool.sampleRate, rateConverters, lastError);
    if (wave == nullptr)
        return false;
    index = wavePool.AddWaveData (wave.release(), stamp);
    return true;
}

std::unique_ptr<CWaveData> CInstrument::ReadWaveForPool (const char* path, uint32_t rate, CConverterCache& converters,
                                                         std::string& reason)
{
    auto wave = std::make_unique<CWaveData>();
    if (! wave->wav_load (path, &reason))
        return nullptr;
    if (wave->ReplyFramesCount() == 0)
    {
        reason = "the file holds no audio frames";
        return nullptr;
    }
    // The path is recorded so that CheckWavePathAlreadyLoaded can match a later load of the same
    // file.
    wave->path = path;

    // Converted before it joins the pool, so the pool never holds a wave at another rate.
    if (wave->sampleRate != rate && ! converters.ConvertWave (*wave, wave->sampleRate, rate, &reason))
        return nullptr;
    return wave;
}

std::vector<uint32_t> CInstrument::UnreadableSamples() const
{
    // Marks pool indices already visited, so a wave used by several slots is tested and reported
    // once.
    std::vector<char> seen (wavePool.wavesCount, 0);
    std::vector<uint32_t> unreadable;
    for (const auto& articulation : articulations)
        for (const auto& layer : articulation.layers)
            for (const auto& slot : layer.multyWaves)
            {
                const auto index = slot.waveIdx;
                // Indices outside the pool are skipped, among them the empty-slot value
                // 4294967295.
                if (index >= wavePool.wavesCount || seen[index] != 0)
                    continue;
                seen[index] = 1;
                if (! wavePool.ReplyWaveData (index)->IsReadable())
                    unreadable.push_back ((uint32_t) index);
            }
    std::sort (unreadable.begin(), unreadable.end());
    return unreadable;
}

bool CInstrument::BringSamplesIntoMemory()
{
    // Stops at the first wave that cannot be brought in; the waves before it stay in memory.
    for (uint32_t i = 0; i < wavePool.wavesCount; ++i)
    {
        std::string why;
        if (! wavePool.ReplyWaveData (i)->BringIntoMemory (&why))
        {
            lastError = "the sample \"" + wavePool.ReplyWaveData (i)->displayName + "\" cannot be read: " + why;
            return false;
        }
    }
    return true;
}

//==============================================================================
bool CInstrument::ConvertInstrument (const char* path)
{
    return CInstrumentFileWriter (*this).save (path);
}

bool CInstrument::LoadCompressedInstrument (const char* path)
{
    return CInstrumentFileReader (*this).load (path);
}

bool CInstrument::LoadCompressedInstrumentFromMemory (const void* data, size_t size)
{
    return CInstrumentFileReader (*this).loadFromMemory (data, size);
}

bool CInstrument::cancelled()
{
    // Without a flag nothing can be cancelled; once the flag is set, the cancellation text goes
    // into lastError so the caller can stop and return false.
    if (cancelRequested == nullptr || ! cancelRequested->load())
        return false;
    lastError = kCancelledText;
    return true;
}
