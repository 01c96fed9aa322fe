#pragma once

#include "WaveDataPool.h"

#include <cstdint>
#include <ctime>

#if defined(__unix__) || defined(__APPLE__)
  #include <sys/resource.h>
#endif

/** What the benchmarks of a whole pool count and time. */
namespace PoolMeasures
{
/** The values of every wave of `pool`. */
inline uint64_t poolSamples (const CWaveDataPool& pool)
{
    uint64_t samples = 0;
    for (uint32_t i = 0; i < pool.wavesCount; ++i)
        samples += pool.ReplyWaveData (i)->ReplySamplesCount();
    return samples;
}

/** The CPU time of all the process's threads, in seconds: work on several threads counts the
    time of each, so rates from it are per core. */
inline double processCpuSeconds()
{
#if defined(__unix__) || defined(__APPLE__)
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_utime.tv_usec * 1e-6 + (double) usage.ru_stime.tv_sec
           + (double) usage.ru_stime.tv_usec * 1e-6;
#else
    return (double) std::clock() / CLOCKS_PER_SEC;
#endif
}

/** Minor page faults of the process so far (0 where the system does not count them). */
inline long minorFaults()
{
#if defined(__unix__) || defined(__APPLE__)
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_minflt;
#else
    return 0;
#endif
}
} // namespace PoolMeasures
