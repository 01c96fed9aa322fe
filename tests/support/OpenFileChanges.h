#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

/**
    What another program does to an instrument file the editor has open, done as that program
    would, for the tests of the core, the window and the audio device alike.
*/
namespace OpenFileChanges
{
enum class Change
{
    cutShort,
    cutToZero,
    rewrittenInPlace,
    renamedOver,
    deleted
};

inline const char* nameOf (Change change)
{
    switch (change)
    {
    case Change::cutShort:
        return "cut short";
    case Change::cutToZero:
        return "cut to zero";
    case Change::rewrittenInPlace:
        return "rewritten in place";
    case Change::renamedOver:
        return "renamed over";
    case Change::deleted:
        return "deleted";
    }
    return "?";
}

/** How GoogleTest shows a case of a table of changes. */
inline void PrintTo (Change change, std::ostream* out)
{
    *out << nameOf (change);
}

/** True when the program's own handle on the file still reads what it opened: a rename over
    the file or its deletion leaves the opened bytes to whoever holds them. */
inline bool openedBytesStay (Change change)
{
    return change == Change::renamedOver || change == Change::deleted;
}

/** Applies `change` to the file at `path`; false when the file system refused it. */
inline bool changeBehindTheProgram (Change change, const std::string& path)
{
    std::error_code error;
    switch (change)
    {
    case Change::cutShort:
        std::filesystem::resize_file (path, 3000, error);
        break;
    case Change::cutToZero:
        std::filesystem::resize_file (path, 0, error);
        break;
    case Change::rewrittenInPlace:
    {
        // Other bytes of the same length, written into the same file; its time moves on
        // (a clock tick may be coarser than the test, so it is moved on purpose).
        const auto size = std::filesystem::file_size (path, error);
        if (error)
            return false;
        {
            std::fstream out (path, std::ios::in | std::ios::out | std::ios::binary);
            out.seekp ((std::streamoff)size / 2);
            const std::vector<char> noise (4096, (char)0x5a);
            out.write (noise.data(), (std::streamsize)noise.size());
            if (!out)
                return false;
        }
        std::filesystem::last_write_time (
            path, std::filesystem::last_write_time (path, error) + std::chrono::seconds (3), error);
        break;
    }
    case Change::renamedOver:
    {
        const auto other = path + ".other";
        std::ofstream (other, std::ios::binary) << "another program's file";
        std::filesystem::rename (other, path, error);
        break;
    }
    case Change::deleted:
        std::filesystem::remove (path, error);
        break;
    }
    return !error;
}
} // namespace OpenFileChanges
