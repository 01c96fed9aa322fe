#include "SampleFile.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstring>

CSampleFile::~CSampleFile()
{
#if defined(_WIN32)
    if (handle != nullptr)
        CloseHandle ((HANDLE) handle);
#else
    if (descriptor >= 0)
        ::close (descriptor);
#endif
}

std::shared_ptr<CSampleFile> CSampleFile::open (const std::string& path, std::string* reason)
{
    const auto fail = [reason] (const std::string& why) -> std::shared_ptr<CSampleFile>
    {
        if (reason != nullptr)
            *reason = why;
        return nullptr;
    };
    std::shared_ptr<CSampleFile> file (new CSampleFile());
    file->filePath = path;
#if defined(_WIN32)
    const int wideLength = MultiByteToWideChar (CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide ((size_t) std::max (wideLength, 1), L'\0');
    MultiByteToWideChar (CP_UTF8, 0, path.c_str(), -1, wide.data(), wideLength);
    // Others may go on reading, writing, renaming and deleting it: what they do is noticed.
    HANDLE h = CreateFileW (wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return fail ("it cannot be opened for reading");
    file->handle = (void*) h;
#else
    int flags = O_RDONLY;
#ifdef O_CLOEXEC
    flags |= O_CLOEXEC;
#endif
    file->descriptor = ::open (path.c_str(), flags);
    if (file->descriptor < 0)
        return fail (std::strerror (errno));
#endif
    if (! file->status (file->openedSize, file->openedModified))
        return fail ("its size cannot be read");
    return file;
}

bool CSampleFile::status (uint64_t& size, int64_t& modified) const
{
#if defined(_WIN32)
    BY_HANDLE_FILE_INFORMATION info;
    if (! GetFileInformationByHandle ((HANDLE) handle, &info))
        return false;
    size = ((uint64_t) info.nFileSizeHigh << 32) | info.nFileSizeLow;
    modified = (int64_t) (((uint64_t) info.ftLastWriteTime.dwHighDateTime << 32) | info.ftLastWriteTime.dwLowDateTime);
    return true;
#else
    struct stat st;
    if (::fstat (descriptor, &st) != 0)
        return false;
    // A regular file only: a device or a pipe has no size to hold on to.
    if (! S_ISREG (st.st_mode))
        return false;
    size = (uint64_t) st.st_size;
#if defined(__APPLE__)
    modified = (int64_t) st.st_mtimespec.tv_sec * 1000000000 + st.st_mtimespec.tv_nsec;
#else
    modified = (int64_t) st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
#endif
    return true;
#endif
}

bool CSampleFile::stillAsOpened() const
{
    if (changeSeen())
        return false;
    uint64_t size = 0;
    int64_t modified = 0;
    if (! status (size, modified) || size != openedSize || modified != openedModified)
    {
        noteChange();
        return false;
    }
    return true;
}

bool CSampleFile::readAt (uint64_t offset, void* destination, size_t count) const
{
    if (offset > openedSize || count > openedSize - offset || ! stillAsOpened())
        return false;
    auto* out = static_cast<unsigned char*> (destination);
    while (count > 0)
    {
#if defined(_WIN32)
        // One ReadFile takes at most 4 GB; pieces of 1 GB keep well below.
        const DWORD piece = (DWORD) std::min<size_t> (count, 1u << 30);
        OVERLAPPED at {};
        at.Offset = (DWORD) offset;
        at.OffsetHigh = (DWORD) (offset >> 32);
        DWORD got = 0;
        if (! ReadFile ((HANDLE) handle, out, piece, &got, &at) || got == 0)
        {
            noteChange();
            return false;
        }
#else
        const ssize_t got = ::pread (descriptor, out, std::min<size_t> (count, 1u << 30), (off_t) offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            // An I/O error, or the end of a file that has shrunk since the check above.
            noteChange();
            return false;
        }
#endif
        out += got;
        offset += (uint64_t) got;
        count -= (size_t) got;
    }
    // Whatever a writer did during the read shows now.
    return stillAsOpened();
}
