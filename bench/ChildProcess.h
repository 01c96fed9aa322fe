#pragma once

// Benchmarks that time a whole process and read its peak resident set run it as a child:
// fork, then work in the child or exec a program. POSIX only; elsewhere KORV_BENCH_FORK is 0
// and the benchmarks that need it skip.
#include <chrono>
#include <string>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#define KORV_BENCH_FORK 1
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#else
#define KORV_BENCH_FORK 0
#endif

namespace ChildProcess
{
#if KORV_BENCH_FORK
/** Waits for `child`; its wall time since `start`, its peak resident set (kB) and whether it
    exited with 0. */
inline bool finish (pid_t child, std::chrono::steady_clock::time_point start, double& wall, long& peakKilobytes)
{
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4 (child, &status, 0, &usage) != child)
        return false;
    wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    peakKilobytes = usage.ru_maxrss;
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

/** Runs `work` in a child process; its exit status, wall time and peak resident set (kB). */
template <typename Work> bool run (Work work, double& wall, long& peakKilobytes)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0)
        _exit (work() ? 0 : 1);
    return finish (child, start, wall, peakKilobytes);
}

/** Runs the program `args[0]` (looked up in PATH) with `args`, its output to /dev/null. */
inline bool exec (const std::vector<std::string>& args, double& wall, long& peakKilobytes)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0)
    {
        const int null = open ("/dev/null", O_WRONLY);
        dup2 (null, 1);
        std::vector<char*> argv;
        for (const auto& arg : args)
            argv.push_back (const_cast<char*> (arg.c_str()));
        argv.push_back (nullptr);
        execvp (argv[0], argv.data());
        _exit (127);
    }
    return finish (child, start, wall, peakKilobytes);
}
#endif
} // namespace ChildProcess
