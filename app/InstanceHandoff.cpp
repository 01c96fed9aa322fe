#include "InstanceHandoff.h"

namespace
{
constexpr const char* kRequestPattern = "*.request";
/** Four times a second: a file opened from the desktop shows at once to the eye. */
constexpr int kCheckIntervalMs = 250;
/** A command line is a path or two; anything larger is not ours. */
constexpr juce::int64 kMaxRequestBytes = 64 * 1024;
} // namespace

InstanceHandoff::InstanceHandoff (const juce::File& f) : folder (f)
{
}

InstanceHandoff::~InstanceHandoff()
{
    stopTimer();
}

bool InstanceHandoff::passOn (const juce::String& commandLine) const
{
    if (! folder.createDirectory())
        return false;
    // Named by time, so that the running copy takes the lines in the order they came; written
    // under another name and renamed, so that it never reads half a line.
    const auto name = juce::String::toHexString (juce::Time::currentTimeMillis()).paddedLeft ('0', 16) + "-"
                      + juce::String::toHexString (juce::Random::getSystemRandom().nextInt());
    const auto part = folder.getChildFile (name + ".part");
    if (! part.replaceWithText (commandLine))
        return false;
    if (part.moveFileTo (folder.getChildFile (name + ".request")))
        return true;
    part.deleteFile();
    return false;
}

void InstanceHandoff::startCollecting()
{
    for (const auto& stale : waiting())
        stale.deleteFile();
    startTimer (kCheckIntervalMs);
}

juce::Array<juce::File> InstanceHandoff::waiting() const
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, kRequestPattern);
    files.sort();
    return files;
}

void InstanceHandoff::collect()
{
    if (collecting)
        return;
    const juce::ScopedValueSetter<bool> busy (collecting, true);
    for (const auto& request : waiting())
    {
        const auto line = request.getSize() <= kMaxRequestBytes ? request.loadFileAsString() : juce::String();
        request.deleteFile();
        if (onCommandLine)
            onCommandLine (line);
    }
}

juce::File InstanceHandoff::folderFor (const juce::File& settingsFolder)
{
    return settingsFolder.getChildFile ("open-requests");
}

juce::String InstanceHandoff::lockNameFor (const juce::File& home)
{
    // The lock lives in a folder all users share: the user's home makes it the user's own.
    return "korvedit-" + juce::String::toHexString (home.getFullPathName().hashCode64());
}
