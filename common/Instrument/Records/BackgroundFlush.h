#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

/**
    Puts a file being written on the disk while the writing goes on, so that the last flush of
    a big save has little left to do. Without it the system holds gigabytes of new bytes in
    memory and writes them all in that last flush, while the threads that made them wait.
    Only a head start: the writer still flushes everything itself before it trusts the file.
    Where the platform has no such call for a second descriptor (Windows) it does nothing.
*/
class CBackgroundFlush
{
public:
    CBackgroundFlush() = default;
    ~CBackgroundFlush();

    CBackgroundFlush (const CBackgroundFlush&) = delete;
    CBackgroundFlush& operator= (const CBackgroundFlush&) = delete;

    /** Flushes through `descriptor` (an open descriptor of the file, kept open by the caller
        until stop()) each time `bytes` more were written. */
    void start (int descriptor, uint64_t bytes);
    /** Tells how many bytes the file has so far; a flush starts in the background when enough
        were added since the last one. Never waits for the disk. */
    void written (uint64_t total);
    /** Waits for a flush under way and ends the thread. False, with the system's reason, when
        a flush failed: the bytes may not be on the disk. */
    bool stop (std::string& reason);
    /** The same where a failure does not matter: the write is abandoned anyway. */
    void stop();

private:
    void run();

    int descriptor = -1;
    uint64_t interval = 0;
    uint64_t lastRequested = 0;
    std::thread thread;
    std::mutex lock;
    std::condition_variable wake;
    bool pending = false;
    bool stopping = false;
    std::string failure;
};
