#include "WaveDataPool.h"

#include <algorithm>

CWaveDataPool::~CWaveDataPool()
{
    ResetData();
}

unsigned long CWaveDataPool::AddWaveData (CWaveData* wave)
{
    items.push_back (wave);
    wavesCount = (uint32_t)items.size();
    return wavesCount - 1;
}

CWaveData* CWaveDataPool::ReplyWaveData (unsigned long index) const
{
    // One empty wave for the whole program, made on first need: callers never get null.
    static CWaveData waveDataDummy;
    // wavesCount is the count that matters; the size test only guards against a list
    // changed behind the pool's back.
    if (index < wavesCount && index < items.size() && items[index] != nullptr)
        return items[index];
    return &waveDataDummy;
}

bool CWaveDataPool::CheckWavePathAlreadyLoaded (const char* path, unsigned long& index) const
{
    const std::string wanted (path != nullptr ? path : "");
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (items[i] != nullptr && items[i]->path == wanted)
        {
            index = (unsigned long)i;
            return true;
        }
    }
    return false;
}

void CWaveDataPool::ResetData()
{
    for (auto*& wave : items)
    {
        delete wave;
        wave = nullptr;
    }
    items.clear();
    wavesCount = 0;
    ReleaseConverters();
}

bool CWaveDataPool::ConvertWave (CWaveData& wave, uint32_t fromRate, uint32_t toRate, std::string* reason)
{
    const unsigned channels = wave.IsStereo() ? 2u : 1u;
    // Nothing to filter: the wave only changes its rate, and no table is built for it.
    if (fromRate == toRate || wave.ReplySamplesCount() < channels)
        return wave.ResampleData (fromRate, toRate, nullptr, reason);

    // Most recently used first.
    auto found = std::find_if (converters.begin(), converters.end(), [&] (const auto& c)
                               { return c->fromRate == fromRate && c->toRate == toRate && c->channels == channels; });
    if (found == converters.end())
    {
        // Rates outside the sane range are refused before any table is built (one second of
        // frames stands for a wave that the length rule does not rule out).
        const std::string problem = CWaveData::ConversionProblem (fromRate, toRate, fromRate, channels);
        if (! problem.empty())
            return wave.ResampleData (fromRate, toRate, nullptr, reason);
        converters.insert (converters.begin(), std::make_unique<CRateConverter> (fromRate, toRate, channels));
        if (converters.size() > kKeptConverters)
            converters.pop_back();
    }
    else
    {
        std::rotate (converters.begin(), found, found + 1);
    }
    return wave.ResampleData (fromRate, toRate, converters.front().get(), reason);
}

void CWaveDataPool::ReleaseConverters()
{
    converters.clear();
}

void CWaveDataPool::SetDisplayName (unsigned long index, const char* name)
{
    if (index < wavesCount && index < items.size() && items[index] != nullptr)
        items[index]->SetDisplayName (name);
}

std::string CWaveDataPool::GetDisplayName (unsigned long index) const
{
    if (index < wavesCount && index < items.size() && items[index] != nullptr)
        return items[index]->displayName;
    return {};
}
