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
