#include "CommandLineFile.h"

juce::File CommandLineFile::find (const juce::String& commandLine, const juce::File& workingDirectory)
{
    juce::StringArray arguments;
    arguments.addTokens (commandLine, " ", "\"");
    for (auto argument : arguments)
    {
        argument = argument.trim().unquoted();
        if (argument.isEmpty() || argument.startsWithChar ('-'))
            continue;
        if (argument.startsWithIgnoreCase ("file://"))
            return juce::URL (argument).getLocalFile();
        if (juce::File::isAbsolutePath (argument))
            return juce::File (argument);
        return workingDirectory.getChildFile (argument);
    }
    return {};
}

juce::String CommandLineFile::forFile (const juce::File& file)
{
    return file.getFullPathName().quoted();
}
