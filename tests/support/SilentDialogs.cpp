#include "SilentDialogs.h"

bool SilentDialogs::askYesNo (juce::MessageBoxIconType, const juce::String&, const juce::String&, const juce::String&,
                              const juce::String&)
{
    return true;
}

bool SilentDialogs::askOkCancel (juce::MessageBoxIconType, const juce::String&, const juce::String&)
{
    return true;
}

UserDialogs::SaveChoice SilentDialogs::askSaveDiscardCancel (const juce::String&, const juce::String&)
{
    return SaveChoice::discard;
}

bool SilentDialogs::chooseDirectory (const juce::String&, const juce::File&, juce::File&)
{
    return false;
}

bool SilentDialogs::chooseFileToSave (const juce::String&, const juce::File&, const juce::String&, juce::File&)
{
    return false;
}

bool SilentDialogs::chooseFileToOpen (const juce::String&, const juce::File&, const juce::String&, juce::File&)
{
    return false;
}

bool SilentDialogs::runLongTask (const juce::String&, const std::function<bool (LongTask&)>& work)
{
    LongTask task;
    return work (task);
}
