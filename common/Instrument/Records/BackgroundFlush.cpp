/*
 * Flushes a file being written to disk on a background thread while the writer keeps going.
 * start() records the descriptor and interval, then launches run(). The writer calls written()
 * with its running byte total, and a signal is sent under the mutex each time the total passes
 * another interval. run() waits on the condition variable, calls fsync and keeps only the first
 * failure. stop() sets the stopping flag, joins the thread and returns that failure.
 */
#include "BackgroundFlush.h"

#include <cerrno>
#include <cstring>

#if defined(__unix__) || defined(__APPLE__)
  #include <unistd.h>
  #define KORV_POSIX_FLUSH 1
#else
  #define KORV_POSIX_FLUSH 0
#endif

CBackgroundFlush::~CBackgroundFlush()
{
    stop();
}

void CBackgroundFlush::start (int fileDescriptor, uint64_t bytes)
{
    // Ends any earlier thread first: assigning to a std::thread that is still joinable calls
    // std::terminate.
    stop();
   #if KORV_POSIX_FLUSH
    if (fileDescriptor < 0 || bytes == 0)
        return;
    descriptor = fileDescriptor;
    interval = bytes;
    lastRequested = 0;
    pending = false;
    stopping = false;
    failure.clear();
    thread = std::thread ([this] { run(); });
   #else
    (void) fileDescriptor;
    (void) bytes;
   #endif
}

void CBackgroundFlush::written (uint64_t total)
{
    // Example: with an interval of 64 MB and lastRequested 0, a total of 100 MB sends a request
    // and sets lastRequested to 100 MB. Nothing more is sent until the total reaches 164 MB.
    if (! thread.joinable() || total - lastRequested < interval)
        return;
    lastRequested = total;
    {
        std::lock_guard<std::mutex> guard (lock);
        pending = true;
    }
    wake.notify_one();
}

bool CBackgroundFlush::stop (std::string& reason)
{
    if (thread.joinable())
    {
        {
            std::lock_guard<std::mutex> guard (lock);
            stopping = true;
        }
        wake.notify_one();
        thread.join();
    }
    descriptor = -1;
    reason = failure;
    failure.clear();
    return reason.empty();
}

void CBackgroundFlush::stop()
{
    std::string ignored;
    stop (ignored);
}

void CBackgroundFlush::run()
{
    for (;;)
    {
        {
            std::unique_lock<std::mutex> guard (lock);
            // The predicate also covers a spurious wakeup and a notify that came before the wait
            // began.
            wake.wait (guard, [this] { return pending || stopping; });
            // The writer flushes what is left itself once it is done.
            if (stopping)
                return;
            pending = false;
        }
       #if KORV_POSIX_FLUSH
        if (::fsync (descriptor) != 0)
        {
            const int error = errno;
            std::lock_guard<std::mutex> guard (lock);
            // Only the first error is kept, and the thread ends, so no later flush runs.
            if (failure.empty())
                failure = std::strerror (error);
            return;
        }
       #endif
    }
}
