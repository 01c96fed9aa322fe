#pragma once

#include "WaveData.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/**
    The instrument's samples, by index. The pool owns every wave, holds them all at
    `sampleRate`, finds a wave again by the file it was read from while that file is unchanged,
    and answers an index out of range with one shared empty wave, so callers never get null.
*/
class CWaveDataPool
{
public:
    CWaveDataPool() = default;
    ~CWaveDataPool();

    CWaveDataPool (const CWaveDataPool&) = delete;
    CWaveDataPool& operator= (const CWaveDataPool&) = delete;

    /** What a file was when it was read: a file edited since has another size or time. */
    struct FileStamp
    {
        int64_t size = -1;
        int64_t modified = 0;
        bool operator== (const FileStamp& other) const { return size == other.size && modified == other.modified; }
    };
    /** The stamp of the file at `path` now; size -1 when there is none. */
    static FileStamp StampOf (const std::string& path);

    /** Adds `wave`, stamped with its file as it is now. */
    unsigned long AddWaveData (CWaveData* wave);
    /** Adds `wave`, stamped with `stamp`, taken before its file was read. */
    unsigned long AddWaveData (CWaveData* wave, const FileStamp& stamp);
    CWaveData* ReplyWaveData (unsigned long index) const;
    /** Finds the wave read from `path`, as long as the file there still has the size and time
        it had when it was read (or is gone); a file edited since is not found, so it is read
        afresh. */
    bool CheckWavePathAlreadyLoaded (const char* path, unsigned long& index) const;
    void ResetData();
    void SetDisplayName (unsigned long index, const char* name);
    std::string GetDisplayName (unsigned long index) const;

    std::vector<CWaveData*> items;
    /** stamps[i] for items[i]; a wave without one (moved in from another pool) is never found
        by its path. */
    std::vector<FileStamp> stamps;
    uint32_t wavesCount = 0;
    uint32_t sampleRate = 0;
};
