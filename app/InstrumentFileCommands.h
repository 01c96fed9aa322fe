#pragma once

#include <juce_core/juce_core.h>

class AuditionChain;
class BrowserFolder;
class EditHistory;
class PanelStack;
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
                            UserDialogs& dialogs);

    /** True when the instrument was written. */
    bool saveInstrument();
    void openInstrument();
    /** Loads a ".kci" into a separate model and takes it over only when the load succeeded;
        returns false (the editor and model untouched) otherwise. */
    bool openInstrumentFile (const juce::File& file);
    void newInstrument();
    /** Asks "Save changes to the instrument?" when there are unsaved changes. True when the
        caller may go on: nothing to save, saved, or discarded; false for Cancel or a failed save. */
    bool confirmDiscardingChanges();

private:
    AuditionChain& sound;
    PanelStack& panels;
    EditHistory& history;
    const BrowserFolder& folder;
    UserDialogs& dialogs;
};
