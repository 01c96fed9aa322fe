#pragma once

#include "UserDialogs.h"

/** The program's dialogs: JUCE's modal boxes and choosers, run in nested message loops. */
class JuceUserDialogs : public UserDialogs
{
public:
    void showMessage (juce::MessageBoxIconType icon, const juce::String& title,
                      const juce::String& message) override;
    bool askYesNo (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                   const juce::String& yesText, const juce::String& noText) override;
    bool askOkCancel (juce::MessageBoxIconType icon, const juce::String& title,
                      const juce::String& message) override;
    SaveChoice askSaveDiscardCancel (const juce::String& title, const juce::String& message) override;
    bool chooseDirectory (const juce::String& title, const juce::File& initial, juce::File& result) override;
    bool chooseFileToSave (const juce::String& title, const juce::File& initial, const juce::String& pattern,
                           juce::File& result) override;
    bool chooseFileToOpen (const juce::String& title, const juce::File& initial, const juce::String& pattern,
                           juce::File& result) override;
    bool runLongTask (const juce::String& title, const std::function<bool (LongTask&)>& work) override;
    int showPopupMenu (const juce::PopupMenu& menu) override;
    void showModalDialog (const juce::String& title, juce::Component& content, juce::Component* centreAround,
                          juce::Colour background) override;
};
