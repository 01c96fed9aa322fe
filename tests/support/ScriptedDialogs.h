#pragma once

#include "UserDialogs.h"

#include <deque>
#include <functional>

/**
    Answers the program's questions from a script instead of a user. Every call is logged;
    a question with no scripted answer gets the "cancel" answer (No, Cancel, no file).
    Installed for the lifetime of the object.
*/
class ScriptedDialogs : public UserDialogs
{
public:
    struct Call
    {
        juce::String kind; // "message", "yesno", "okcancel", "savechanges", "directory", "save", "open", "menu", "dialog", "task"
        juce::String title;
        juce::String message;
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;

    std::vector<Call> calls;
    std::deque<bool> answers;      // for yes/no and OK/cancel boxes
    std::deque<juce::File> files;  // for the three choosers
    std::deque<SaveChoice> saveChoices; // for save/discard/cancel questions
    /** Set: "Cancel" of the next long task is pressed before its work ends (the work runs on
        its own thread, as in the program). */
    bool cancelLongTask = false;
    /** Picks the item of a popup menu (its id; 0 dismisses it); without it, menus are dismissed. */
    std::function<int (const juce::PopupMenu&)> onMenu;
    /** Runs on a long task's own thread each time the task reports progress (for instance to
        change a file in the middle of a save). */
    std::function<void (double)> onLongTaskProgress;
    /** Runs on a long task's own thread just before its work starts and just after it ends,
        while the program still waits for the task (true before, false after). */
    std::function<void (bool)> aroundLongTask;
    /** Runs while a modal dialog would be open (for instance to change the device). */
    std::function<void (juce::Component&)> onDialog;

    int count (const juce::String& kind) const;
    /** The texts of the message boxes shown, in order. */
    std::vector<juce::String> messages() const;

    void showMessage (juce::MessageBoxIconType, const juce::String& title, const juce::String& message) override;
    bool askYesNo (juce::MessageBoxIconType, const juce::String& title, const juce::String& message,
                   const juce::String&, const juce::String&) override;
    bool askOkCancel (juce::MessageBoxIconType, const juce::String& title, const juce::String& message) override;
    SaveChoice askSaveDiscardCancel (const juce::String& title, const juce::String& message) override;
    bool chooseDirectory (const juce::String& title, const juce::File&, juce::File& result) override;
    bool chooseFileToSave (const juce::String& title, const juce::File&, const juce::String&, juce::File& result) override;
    bool chooseFileToOpen (const juce::String& title, const juce::File&, const juce::String&, juce::File& result) override;
    bool runLongTask (const juce::String& title, const std::function<bool (LongTask&)>& work) override;
    int showPopupMenu (const juce::PopupMenu& menu) override;
    void showModalDialog (const juce::String& title, juce::Component& content, juce::Component*, juce::Colour) override;

private:
    bool nextAnswer();
    bool nextFile (juce::File& result);
};
