#pragma once

#include "UserDialogs.h"

/**
    Shows nothing and never waits: messages vanish, questions are answered yes (or "Discard"),
    choosers are cancelled. For benchmarks and fuzzers, which cannot answer a modal box.
*/
class SilentDialogs : public UserDialogs
{
public:
    void showMessage (juce::MessageBoxIconType, const juce::String&, const juce::String&) override {}
    bool askYesNo (juce::MessageBoxIconType, const juce::String&, const juce::String&, const juce::String&,
                   const juce::String&) override;
    bool askOkCancel (juce::MessageBoxIconType, const juce::String&, const juce::String&) override;
    SaveChoice askSaveDiscardCancel (const juce::String&, const juce::String&) override;
    bool chooseDirectory (const juce::String&, const juce::File&, juce::File&) override;
    bool chooseFileToSave (const juce::String&, const juce::File&, const juce::String&, juce::File&) override;
    bool chooseFileToOpen (const juce::String&, const juce::File&, const juce::String&, juce::File&) override;
    bool runLongTask (const juce::String& title, const std::function<bool (LongTask&)>& work) override;
    int showPopupMenu (const juce::PopupMenu&) override { return 0; }
    void showModalDialog (const juce::String&, juce::Component&, juce::Component*, juce::Colour) override {}
};
