/*
 * Picks the existing absolute folders out of dropped paths, and reads the paths of a drag inside
 * the program only when it comes from a sample file source.
 */
#include "DroppedFolders.h"

#include "SampleFileSource.h"

juce::StringArray DroppedFolders::in (const juce::StringArray& paths)
{
    juce::StringArray folders;
    for (const auto& path : paths)
    {
        const auto text = path.trim().unquoted();
        if (juce::File::isAbsolutePath (text) && juce::File (text).isDirectory())
            folders.add (text);
    }
    return folders;
}

juce::StringArray DroppedFolders::pathsOf (const juce::DragAndDropTarget::SourceDetails& details)
{
    if (dynamic_cast<SampleFileSource*> (details.sourceComponent.get()) == nullptr)
        return {};
    juce::StringArray tokens;
    // Splits on whitespace but keeps quoted paths with spaces whole; in() then strips the quotes.
    tokens.addTokens (details.description.toString(), true);
    return tokens;
}
