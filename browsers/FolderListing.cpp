#include "FolderListing.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace
{
bool isAsciiDigit (juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

juce::juce_wchar foldAscii (juce::juce_wchar c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

std::filesystem::path nativePath (const juce::File& folder)
{
    return std::filesystem::u8path (folder.getFullPathName().toStdString());
}

struct ListedEntry
{
    juce::String name;
    juce::File file;
    bool folder = false;
};
} // namespace

/** Case-insensitive natural order (kick2 before kick10). Only ASCII letters are folded and
    only ASCII digits form numbers, so the order is the same on every platform whatever its
    locale; names equal in that order fall back to plain code-point order. */
int FolderListing::compareNames (const juce::String& a, const juce::String& b)
{
    auto p = a.getCharPointer();
    auto q = b.getCharPointer();

    while (!p.isEmpty() && !q.isEmpty())
    {
        if (isAsciiDigit (*p) && isAsciiDigit (*q))
        {
            // Numbers of any length compare by value: without leading zeros, the longer run is
            // the larger number, and runs of equal length compare digit by digit.
            while (*p == '0')
                ++p;
            while (*q == '0')
                ++q;
            auto pStart = p;
            auto qStart = q;
            int pLength = 0, qLength = 0;
            while (isAsciiDigit (*p))
                ++p, ++pLength;
            while (isAsciiDigit (*q))
                ++q, ++qLength;
            if (pLength != qLength)
                return pLength < qLength ? -1 : 1;
            for (; pStart != p; ++pStart, ++qStart)
                if (*pStart != *qStart)
                    return *pStart < *qStart ? -1 : 1;
            continue;
        }

        const auto c = foldAscii (p.getAndAdvance());
        const auto d = foldAscii (q.getAndAdvance());
        if (c != d)
            return c < d ? -1 : 1;
    }

    if (!p.isEmpty())
        return 1;
    if (!q.isEmpty())
        return -1;
    return a.compare (b);
}

/** The folder's entries, hidden ones included, without asking anything about each of them. */
int FolderListing::countEntries (const juce::File& folder)
{
    int count = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it (nativePath (folder),
                                                 std::filesystem::directory_options::skip_permission_denied, error);
         !error && it != std::filesystem::directory_iterator(); it.increment (error))
        ++count;
    return count;
}

int FolderListing::read (const juce::File& folder, const std::function<bool (const juce::File&)>& keepsFile,
                         juce::OwnedArray<juce::File>& entries, juce::Array<bool>& folderRows, bool& hasParentRow)
{
    entries.clearQuick (true);
    folderRows.clearQuick();
    hasParentRow = false;
    if (folder != folder.getParentDirectory())
    {
        entries.add (new juce::File());
        folderRows.add (false);
        hasParentRow = true;
    }

    // The walk goes through std::filesystem rather than juce::RangedDirectoryIterator: both are
    // portable, but JUCE's asks the file system for every entry's size, dates and write access,
    // which makes a folder of 10 000 samples take several times longer on the message thread.
    int childCount = 0;
    std::vector<ListedEntry> listed;
    const auto folderPath = folder.getFullPathName();
    std::error_code error;
    for (std::filesystem::directory_iterator it (nativePath (folder),
                                                 std::filesystem::directory_options::skip_permission_denied, error);
         !error && it != std::filesystem::directory_iterator(); it.increment (error))
    {
        // Every entry counts, hidden ones too: the poll compares this with a plain count.
        ++childCount;
        auto name = juce::String::fromUTF8 (it->path().filename().u8string().c_str());
        if (name.startsWithChar ('.'))
            continue;
        std::error_code typeError;
        const bool isFolder = it->is_directory (typeError);
        juce::File file (juce::File::addTrailingSeparator (folderPath) + name);
        if (file.isHidden())
            continue;
        if (!isFolder && !keepsFile (file))
            continue;
        listed.push_back ({std::move (name), std::move (file), isFolder});
    }

    std::sort (listed.begin(), listed.end(),
               [] (const ListedEntry& a, const ListedEntry& b)
               {
                   if (a.folder != b.folder)
                       return a.folder;
                   return compareNames (a.name, b.name) < 0;
               });

    entries.ensureStorageAllocated (entries.size() + (int)listed.size());
    folderRows.ensureStorageAllocated (entries.size() + (int)listed.size());
    for (auto& entry : listed)
    {
        entries.add (new juce::File (entry.file));
        folderRows.add (entry.folder);
    }
    return childCount;
}
