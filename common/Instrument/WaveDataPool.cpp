/*
 * Keeps the waves it is given in a vector, deletes them on ResetData or destruction, and hands out
 * their positions as indices. Lookups with an index past the last wave return a shared empty wave
 * or an empty name instead of failing.
 */
#include "WaveDataPool.h"

CWaveDataPool::~CWaveDataPool()
{
    ResetData();
}

unsigned long CWaveDataPool::AddWaveData (CWaveData* wave)
{
    items.push_back (wave);
    wavesCount = (uint32_t) items.size();
    // The new wave's position: the first wave added gets 0.
    return wavesCount - 1;
}

CWaveData* CWaveDataPool::ReplyWaveData (unsigned long index) const
{
    // One empty wave shared by every out-of-range lookup.
    static CWaveData waveDataDummy;
    if (index < wavesCount)
        return items[index];
    return &waveDataDummy;
}

bool CWaveDataPool::CheckWavePathAlreadyLoaded (const char* path, unsigned long& index) const
{
    const std::string wanted (path);
    for (size_t i = 0; i < items.size(); ++i)
    {
        // Null entries are skipped and the first match wins.
        if (items[i] != nullptr && items[i]->path == wanted)
        {
            index = (unsigned long) i;
            return true;
        }
    }
    return false;
}

void CWaveDataPool::ResetData()
{
    for (auto* wave : items)
        delete wave;
    items.clear();
    wavesCount = 0;
}

void CWaveDataPool::SetDisplayName (unsigned long index, const char* name)
{
    if (index < wavesCount)
        items[index]->SetDisplayName (name);
}

std::string CWaveDataPool::GetDisplayName (unsigned long index) const
{
    if (index < wavesCount)
        return items[index]->displayName;
    return {};
}
