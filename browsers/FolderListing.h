#pragma once

#include <functional>
#include <juce_core/juce_core.h>

/**
    Reads a folder for the file browser: its subfolders and the files it keeps, in a natural
    order that is the same on every platform, and a cheap count of its entries that tells the
    browser's poll whether anything changed.
*/
class FolderListing
{
public:
    /** Fills `entries` and `folderRows` from `folder`, sorted, folders first, after a parent
        row (an empty file) unless the folder is a root; returns the folder's entry count. */
    static int read (const juce::File& folder, const std::function<bool (const juce::File&)>& keepsFile,
                     juce::OwnedArray<juce::File>& entries, juce::Array<bool>& folderRows, bool& hasParentRow);
    /** The folder's entries, hidden ones included. */
    static int countEntries (const juce::File& folder);
    /** Case-insensitive natural order (kick2 before kick10): negative, 0 or positive. */
    static int compareNames (const juce::String& a, const juce::String& b);
};
