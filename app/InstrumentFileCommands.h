#pragma once

#include <juce_core/juce_core.h>

class AuditionChain;
class BrowserFolder;
class EditHistory;
class OpenFileWatch;
class PanelStack;
class RecentInstruments;
class UserDialogs;

/**
    The window's commands on whole instruments: open, save, new, and the question before work
    would be lost. They move instruments between the files, the model of the sound chain and
    the panels, and ask the user through the dialogs, starting at the browser's folder.
*/
class InstrumentFileCommands
{
public:
    InstrumentFileCommands (AuditionChain& sound, PanelStack& panels, EditHistory& history, const BrowserFolder& folder,
                            RecentInstruments& recent, UserDialogs& dialogs, OpenFileWatch& watch);

    /** True when the instrument was written. */
    bool saveInstrument();
    void openInstrument();
    /** Loads a ".kci" into a separate model and takes it over only when the load succeeded;
        returns false (the editor and model untouched) otherwise. */
    bool openInstrumentFile (const juce::File& file);
    /** A file the user named outside the chooser (the command line, the desktop, the browser,
        the recent files): asks about unsaved changes first. True when it was opened. */
    bool openAfterAsking (const juce::File& file);
    /** Offers the recent instruments in a menu and opens the one chosen. */
    void openRecent();
    void newInstrument();
    /** Asks "Save changes to the instrument?" when there are unsaved changes. True when the
        caller may go on: nothing to save, saved, or discarded; false for Cancel or a failed save. */
    bool confirmDiscardingChanges();

private:
    AuditionChain& sound;
    PanelStack& panels;
    EditHistory& history;
    const BrowserFolder& folder;
    RecentInstruments& recent;
    UserDialogs& dialogs;
    OpenFileWatch& watch;
};
