#include "ScriptedDialogs.h"

#include <thread>

ScriptedDialogs::ScriptedDialogs()
{
    UserDialogs::install (this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    UserDialogs::install (nullptr);
}

int ScriptedDialogs::count (const juce::String& kind) const
{
    int n = 0;
    for (const auto& call : calls)
        n += call.kind == kind ? 1 : 0;
    return n;
}

std::vector<juce::String> ScriptedDialogs::messages() const
{
    std::vector<juce::String> said;
    for (const auto& call : calls)
        if (call.kind == "message")
            said.push_back (call.message);
    return said;
}

bool ScriptedDialogs::nextAnswer()
{
    if (answers.empty())
        return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

bool ScriptedDialogs::nextFile (juce::File& result)
{
    if (files.empty())
        return false;
    result = files.front();
    files.pop_front();
    return result != juce::File();
}

void ScriptedDialogs::showMessage (juce::MessageBoxIconType, const juce::String& title, const juce::String& message)
{
    calls.push_back ({ "message", title, message });
}

bool ScriptedDialogs::askYesNo (juce::MessageBoxIconType, const juce::String& title, const juce::String& message,
                                const juce::String&, const juce::String&)
{
    calls.push_back ({ "yesno", title, message });
    return nextAnswer();
}

UserDialogs::SaveChoice ScriptedDialogs::askSaveDiscardCancel (const juce::String& title, const juce::String& message)
{
    calls.push_back ({ "savechanges", title, message });
    if (saveChoices.empty())
        return SaveChoice::cancel;
    const auto choice = saveChoices.front();
    saveChoices.pop_front();
    return choice;
}

bool ScriptedDialogs::askOkCancel (juce::MessageBoxIconType, const juce::String& title, const juce::String& message)
{
    calls.push_back ({ "okcancel", title, message });
    return nextAnswer();
}

bool ScriptedDialogs::chooseDirectory (const juce::String& title, const juce::File&, juce::File& result)
{
    calls.push_back ({ "directory", title, {} });
    return nextFile (result);
}

bool ScriptedDialogs::chooseFileToSave (const juce::String& title, const juce::File&, const juce::String&,
                                        juce::File& result)
{
    calls.push_back ({ "save", title, {} });
    return nextFile (result);
}

bool ScriptedDialogs::chooseFileToOpen (const juce::String& title, const juce::File&, const juce::String&,
                                        juce::File& result)
{
    calls.push_back ({ "open", title, {} });
    return nextFile (result);
}

int ScriptedDialogs::showPopupMenu (const juce::PopupMenu& menu)
{
    calls.push_back ({ "menu", {}, {} });
    return onMenu ? onMenu (menu) : 0;
}

void ScriptedDialogs::showModalDialog (const juce::String& title, juce::Component& content, juce::Component*,
                                       juce::Colour)
{
    calls.push_back ({ "dialog", title, {} });
    if (onDialog)
        onDialog (content);
}

bool ScriptedDialogs::runLongTask (const juce::String& title, const std::function<bool (LongTask&)>& work)
{
    calls.push_back ({ "task", title, {} });
    LongTask task;
    if (cancelLongTask)
        task.cancelled = true; // pressed before the work could finish
    cancelLongTask = false;
    task.onProgress = onLongTaskProgress;
    bool result = false;
    std::thread worker (
        [&]
        {
            if (aroundLongTask)
                aroundLongTask (true);
            result = work (task);
            if (aroundLongTask)
                aroundLongTask (false);
        });
    worker.join();
    return result && ! task.cancelled;
}
