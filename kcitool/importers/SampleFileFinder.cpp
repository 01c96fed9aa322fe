#include "SampleFileFinder.h"

#include <juce_core/juce_core.h>

std::string SampleFileFinder::find (const std::string& path)
{
    const juce::File file (juce::String::fromUTF8 (path.c_str()));
    if (file.existsAsFile())
        return path;
    const auto known = found.find (path);
    if (known != found.end())
        return known->second;

    // The nearest folder that exists as written, then each missing part by case.
    std::vector<juce::String> missing;
    juce::File folder = file;
    while (! folder.isDirectory())
    {
        const auto parent = folder.getParentDirectory();
        if (parent == folder)
            return found[path] = path;
        missing.push_back (folder.getFileName());
        folder = parent;
    }
    for (auto part = missing.rbegin(); part != missing.rend(); ++part)
    {
        const std::string key = folder.getFullPathName().toStdString();
        auto listing = listings.find (key);
        if (listing == listings.end())
        {
            std::vector<std::string> names;
            for (const auto& entry :
                 juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
                names.push_back (entry.getFile().getFileName().toStdString());
            listing = listings.emplace (key, std::move (names)).first;
        }
        const auto match = std::find_if (listing->second.begin(), listing->second.end(),
                                         [&] (const std::string& name)
                                         { return part->equalsIgnoreCase (juce::String::fromUTF8 (name.c_str())); });
        if (match == listing->second.end())
            return found[path] = path;
        folder = folder.getChildFile (juce::String::fromUTF8 (match->c_str()));
    }
    if (! folder.existsAsFile())
        return found[path] = path;
    const std::string result = folder.getFullPathName().toStdString();
    notes.push_back ("the sample '" + path + "' was found as '" + result + "' (the case of its name differs)");
    return found[path] = result;
}
