#pragma once

// Runs a check in a child process under conditions the test process itself must not take
// on: as a user without root's rights (permission tests mean nothing to root), or with a tiny
// file system mounted in a private namespace (a full disk). POSIX only.

#if defined(__unix__) || defined(__APPLE__)

#include <functional>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__linux__)
  #include <sched.h>
  #include <sys/mount.h>
#endif

namespace OtherUser
{
constexpr int kPassed = 0;
constexpr int kFailed = 1;
/** The condition could not be set up here (not root, no namespaces): the caller skips. */
constexpr int kUnavailable = 77;

/** Forks, lets `prepare` set the child up (false: unavailable), runs `check` there. */
inline int inChild (const std::function<bool()>& prepare, const std::function<bool()>& check)
{
    const pid_t child = fork();
    if (child < 0)
        return kUnavailable;
    if (child == 0)
    {
        if (! prepare())
            _exit (kUnavailable);
        _exit (check() ? kPassed : kFailed);
    }
    int status = 0;
    if (waitpid (child, &status, 0) != child || ! WIFEXITED (status))
        return kFailed;
    return WEXITSTATUS (status);
}

/** Runs `check` as the user "nobody" when this process is root, else as itself: either way
    without the rights that let root read and write everything. */
inline int run (const std::function<bool()>& check)
{
    return inChild ([] {
        if (geteuid() != 0)
            return true;
        const uid_t nobody = 65534;
        return setgid (nobody) == 0 && setuid (nobody) == 0;
    }, check);
}

#if defined(__linux__)
/** Runs `check` with a tmpfs of `bytes` bytes mounted over the folder `path`, visible to the
    child only; unavailable without the rights to mount. */
inline int runWithSmallDisk (const std::string& path, size_t bytes, const std::function<bool()>& check)
{
    return inChild ([&] {
        if (unshare (CLONE_NEWNS) != 0 || mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return false;
        const auto options = "size=" + std::to_string (bytes);
        return mount ("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }, check);
}
#endif
} // namespace OtherUser

#endif
