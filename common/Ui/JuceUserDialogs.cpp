#include "JuceUserDialogs.h"

#include <atomic>

namespace
{
/** A closed modal box leaves its area unpainted on X without a compositor until the pointer
    passes; every window of the program is painted again instead. */
void repaintAllWindows()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i))
            window->repaint();
}

/** Repaints every window when the box or chooser of the enclosing call has closed. */
struct RepaintWhenClosed
{
    ~RepaintWhenClosed() { repaintAllWindows(); }
};

// Linux has no native chooser that JUCE can rely on everywhere; JUCE's own dialog works on
// every desktop, so it is used there, and the native one elsewhere.
constexpr bool useNativeChooser()
{
#if JUCE_LINUX || JUCE_BSD
    return false;
#else
    return true;
#endif
}

/** JUCE's progress window around one long task. The task reads `cancelled` rather than the
    thread's exit flag (tests run the same work without a thread of JUCE's), so the window's
    "Cancel", which signals the thread, is passed on to it. */
class LongTaskWindow : public juce::ThreadWithProgressWindow, private juce::Thread::Listener
{
public:
    LongTaskWindow (const juce::String& title, const std::function<bool (UserDialogs::LongTask&)>& taskWork)
        : juce::ThreadWithProgressWindow (title, true, true, kWaitForTheTask), work (taskWork)
    {
        addListener (this);
    }

    ~LongTaskWindow() override { removeListener (this); }

    /** Runs the task and returns its result; the window shows only once the task has taken
        about half a second: a flash of one would only distract. */
    bool runQuietly()
    {
        // Input waits in the queue meanwhile, as it does behind the modal window later.
        startThread();
        if (!waitForThreadToExit (kQuietMs))
        {
            // Starts nothing new: the thread runs on, or its second start finds the task done.
            launchThread();
            while (!windowClosed)
            {
                juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
                setProgress (task.progress);
            }
        }
        stopThread (kWaitForTheTask);
        repaintAllWindows();
        return result && !task.cancelled;
    }

private:
    /** Cancelling waits for the task to stop at its next check; it is never killed. */
    static constexpr int kWaitForTheTask = -1;
    static constexpr int kQuietMs = 500;

    void run() override
    {
        if (started.exchange (true))
            return;
        result = work (task);
    }

    void exitSignalSent() override { task.cancelled = true; }
    void threadComplete (bool) override { windowClosed = true; }

    const std::function<bool (UserDialogs::LongTask&)>& work;
    UserDialogs::LongTask task;
    std::atomic<bool> started{false};
    bool result = false;
    bool windowClosed = false;
};
} // namespace

void JuceUserDialogs::showMessage (juce::MessageBoxIconType icon, const juce::String& title,
                                   const juce::String& message)
{
    const RepaintWhenClosed repaint;
    juce::AlertWindow::showMessageBox (icon, title, message);
}

bool JuceUserDialogs::askYesNo (juce::MessageBoxIconType icon, const juce::String& title,
                                const juce::String& message, const juce::String& yesText,
                                const juce::String& noText)
{
    const RepaintWhenClosed repaint;
    return juce::AlertWindow::showOkCancelBox (icon, title, message, yesText, noText);
}

bool JuceUserDialogs::askOkCancel (juce::MessageBoxIconType icon, const juce::String& title,
                                   const juce::String& message)
{
    const RepaintWhenClosed repaint;
    return juce::AlertWindow::showOkCancelBox (icon, title, message);
}

UserDialogs::SaveChoice JuceUserDialogs::askSaveDiscardCancel (const juce::String& title, const juce::String& message)
{
    const RepaintWhenClosed repaint;
    // 1 is the first button, 2 the second, 0 the third or a closed box.
    const int answer = juce::AlertWindow::showYesNoCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message,
                                                              "Save", "Discard", "Cancel", nullptr, nullptr);
    if (answer == 1)
        return SaveChoice::save;
    if (answer == 2)
        return SaveChoice::discard;
    return SaveChoice::cancel;
}

bool JuceUserDialogs::chooseDirectory (const juce::String& title, const juce::File& initial,
                                       juce::File& result)
{
    const RepaintWhenClosed repaint;
    juce::FileChooser chooser (title, initial, {}, useNativeChooser());
    if (! chooser.browseForDirectory())
        return false;
    result = chooser.getResult();
    return true;
}

bool JuceUserDialogs::chooseFileToSave (const juce::String& title, const juce::File& initial,
                                        const juce::String& pattern, juce::File& result)
{
    const RepaintWhenClosed repaint;
    juce::FileChooser chooser (title, initial, pattern, useNativeChooser());
    if (! chooser.browseForFileToSave (true))
        return false;
    result = chooser.getResult();
    return true;
}

bool JuceUserDialogs::chooseFileToOpen (const juce::String& title, const juce::File& initial,
                                        const juce::String& pattern, juce::File& result)
{
    const RepaintWhenClosed repaint;
    juce::FileChooser chooser (title, initial, pattern, useNativeChooser());
    if (! chooser.browseForFileToOpen())
        return false;
    result = chooser.getResult();
    return true;
}

int JuceUserDialogs::showPopupMenu (const juce::PopupMenu& menu)
{
    // PopupMenu::show is not const: it runs the menu on a copy.
    auto shown = menu;
    return shown.show();
}

void JuceUserDialogs::showModalDialog (const juce::String& title, juce::Component& content,
                                       juce::Component* centreAround, juce::Colour background)
{
    const RepaintWhenClosed repaint;
    juce::DialogWindow::showModalDialog (title, &content, centreAround, background,
                                         true /* escape closes */, false, false);
}

bool JuceUserDialogs::runLongTask (const juce::String& title, const std::function<bool (LongTask&)>& work)
{
    LongTaskWindow window (title, work);
    return window.runQuietly();
}
