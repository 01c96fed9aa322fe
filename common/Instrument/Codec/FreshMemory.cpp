#include "FreshMemory.h"

#include <cstdint>

#if defined(__linux__)
  #include <sys/mman.h>
  #include <unistd.h>
#endif

namespace FreshMemory
{
void prepareForWriting (void* start, size_t bytes)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    static const uintptr_t kPage = (uintptr_t) sysconf (_SC_PAGESIZE);
    const uintptr_t first = ((uintptr_t) start + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = ((uintptr_t) start + bytes) & ~(kPage - 1);
    // Kernels before 5.14 refuse the request (EINVAL); the writes then map the pages.
    if (end > first)
        madvise (reinterpret_cast<void*> (first), end - first, MADV_POPULATE_WRITE);
#else
    (void) start;
    (void) bytes;
#endif
}
} // namespace FreshMemory
