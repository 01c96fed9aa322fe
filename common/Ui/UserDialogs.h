#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

/**
    The one place where the program asks the user something: message boxes, yes/no and
    OK/cancel boxes, file and folder choosers, and the modal dialog around a component.
    The program installs the JUCE implementation; tests install a scripted one, so that
    every flow that asks the user can run without blocking.
*/
class UserDialogs
{
public:
    virtual ~UserDialogs() = default;

    virtual void showMessage (juce::MessageBoxIconType icon, const juce::String& title,
                              const juce::String& message) = 0;
    /** True for "Yes"; false for "No" or a closed box. */
    virtual bool askYesNo (juce::MessageBoxIconType icon, const juce::String& title,
                           const juce::String& message, const juce::String& yesText,
                           const juce::String& noText) = 0;
    /** True for OK; false for Cancel or a closed box. */
    virtual bool askOkCancel (juce::MessageBoxIconType icon, const juce::String& title,
                              const juce::String& message) = 0;

    /** The answers of askSaveDiscardCancel; closing the box is Cancel. */
    enum class SaveChoice { save, discard, cancel };
    /** Asks whether to save changes first, with the buttons "Save", "Discard" and "Cancel". */
    virtual SaveChoice askSaveDiscardCancel (const juce::String& title, const juce::String& message) = 0;

    /** Each chooser returns false when the user cancels, else sets `result`. */
    virtual bool chooseDirectory (const juce::String& title, const juce::File& initial,
                                  juce::File& result) = 0;
    /** Asks before an existing file is overwritten, as a save chooser does. */
    virtual bool chooseFileToSave (const juce::String& title, const juce::File& initial,
                                   const juce::String& pattern, juce::File& result) = 0;
    virtual bool chooseFileToOpen (const juce::String& title, const juce::File& initial,
                                   const juce::String& pattern, juce::File& result) = 0;

    /** What a long task and the window showing it share: the task writes its progress (0 to 1,
        or negative when unknown) and reads whether the user pressed "Cancel". */
    struct LongTask
    {
        std::atomic<double> progress { -1.0 };
        std::atomic<bool> cancelled { false };
        /** Set by the dialogs that run the task, to act on the task's own thread at the moment a
            piece of it is done: the one point between pieces that a test can reach, to do there
            what another program might do meanwhile (change a file that a save is reading). */
        std::function<void (double)> onProgress;

        /** How the work says that it is `fraction` done. */
        void report (double fraction)
        {
            progress = fraction;
            if (onProgress)
                onProgress (fraction);
        }
    };
    /** Runs `work` off the message thread and returns its result; input to the program waits
        meanwhile, and a window with a progress bar and "Cancel" shows once the work has taken
        about half a second. */
    virtual bool runLongTask (const juce::String& title, const std::function<bool (LongTask&)>& work) = 0;

    /** Shows `menu` at the mouse until the user picks an item; its id, or 0 when dismissed. */
    virtual int showPopupMenu (const juce::PopupMenu& menu) = 0;

    /** Shows `content` in a modal dialog until the user closes it; the content is not deleted. */
    virtual void showModalDialog (const juce::String& title, juce::Component& content,
                                  juce::Component* centreAround, juce::Colour background) = 0;

    /** The dialogs in use: the JUCE ones unless a test installed its own. */
    static UserDialogs& get();
    /** Installs `dialogs` (not owned) for the whole program; null restores the JUCE ones. */
    static void install (UserDialogs* dialogs);
};
