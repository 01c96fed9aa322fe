#include "WaveDataPool.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

CWaveDataPool::~CWaveDataPool()
{
    ResetData();
}

CWaveDataPool::FileStamp CWaveDataPool::StampOf (const std::string& path)
{
    if (path.empty())
        return {};
    // std::filesystem rather than juce::File: its times keep the file system's resolution
    // (nanoseconds on Linux), where milliseconds could miss two writes in quick succession.
    std::error_code error;
    const auto file = std::filesystem::u8path (path);
    const auto size = std::filesystem::file_size (file, error);
    if (error)
        return {};
    const auto modified = std::filesystem::last_write_time (file, error);
    if (error)
        return {};
    return {(int64_t)size, (int64_t)modified.time_since_epoch().count()};
}

unsigned long CWaveDataPool::AddWaveData (CWaveData* wave)
{
    return AddWaveData (wave, StampOf (wave != nullptr ? wave->path : std::string()));
}

unsigned long CWaveDataPool::AddWaveData (CWaveData* wave, const FileStamp& stamp)
{
    items.push_back (wave);
    stamps.resize (items.size() - 1);
    stamps.push_back (stamp);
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
    const auto now = StampOf (wanted);
    // A file gone since it was read can only be had from the pool; one that is there must
    // still be the file that was read.
    const bool gone = now.size < 0;
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (items[i] != nullptr && items[i]->path == wanted && (gone || (i < stamps.size() && stamps[i] == now)))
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
    stamps.clear();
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
