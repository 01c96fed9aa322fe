#include "JuceUserDialogs.h"

#include <thread>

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
    // Work that ends within this time never shows a window: a flash of one would only distract.
    constexpr double kQuietMs = 500.0;

    LongTask task;
    std::atomic<bool> done { false };
    bool result = false;
    std::thread worker ([&] {
        result = work (task);
        done = true;
    });

    // Modal from the start, so that no click reaches the program while the work runs; visible
    // only once it takes long.
    double shownProgress = -1.0;
    juce::AlertWindow window (title, {}, juce::MessageBoxIconType::NoIcon);
    window.addProgressBarComponent (shownProgress);
    window.addButton ("Cancel", 0);
    window.setVisible (false);
    window.enterModalState (false);

    const double start = juce::Time::getMillisecondCounterHiRes();
    while (! done)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        shownProgress = task.progress;
        if (! window.isVisible() && juce::Time::getMillisecondCounterHiRes() - start > kQuietMs)
        {
            window.centreAroundComponent (nullptr, window.getWidth(), window.getHeight());
            window.setVisible (true);
        }
        if (! window.isCurrentlyModal())
            task.cancelled = true;
    }
    worker.join();
    if (window.isCurrentlyModal())
        window.exitModalState (1);
    repaintAllWindows();
    return result && ! task.cancelled;
}
