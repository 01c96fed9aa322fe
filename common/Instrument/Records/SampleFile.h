#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

/**
    The opened instrument file that samples are read from, with ordinary reads that report
    failure by their result: never a mapping, whose pages would stop the program when another
    program cuts the file or its disk goes away.

    The file is read through its own handle, opened once, so a file renamed over or deleted
    afterwards keeps its bytes for us. A change in place (another program writing into it,
    cutting it, or a disk that fails) shows as a different size or modification time of that
    handle, or as a failed read: from then on no byte of the file is trusted again (the change
    is sticky), and every read fails, so that nothing read after it can be mistaken for what was
    opened. Reads are positional, so several threads may read at once; none of them is the
    audio thread.
*/
class CSampleFile
{
public:
    ~CSampleFile();
    CSampleFile (const CSampleFile&) = delete;
    CSampleFile& operator= (const CSampleFile&) = delete;

    /** Opens `path` for reading; null, with `reason`, when it cannot be opened. */
    static std::shared_ptr<CSampleFile> open (const std::string& path, std::string* reason = nullptr);

    /** Reads `count` bytes at `offset` into `destination`: true only when every byte was read
        and the file was, before and after the read, as it was when opened. */
    bool readAt (uint64_t offset, void* destination, size_t count) const;

    /** True while the file is as it was opened; asks the file (a cheap status call). */
    bool stillAsOpened() const;
    /** True once a change or a failed read was seen; never asks the file. */
    bool changeSeen() const { return changed.load (std::memory_order_acquire); }

    uint64_t size() const { return openedSize; }
    const std::string& path() const { return filePath; }

private:
    CSampleFile() = default;
    /** Size and modification time of the opened handle, false when they cannot be had. */
    bool status (uint64_t& size, int64_t& modified) const;
    void noteChange() const { changed.store (true, std::memory_order_release); }

    std::string filePath;
    uint64_t openedSize = 0;
    int64_t openedModified = 0;
#if defined(_WIN32)
    void* handle = nullptr;
#else
    int descriptor = -1;
#endif
    mutable std::atomic<bool> changed { false };
};
