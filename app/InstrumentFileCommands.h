#pragma once

#include <juce_core/juce_core.h>

class MainComponent;

/**
    The window's commands on whole instruments and folders: open, save, new, the question
    before work would be lost, and the browser's base folder. They act on the window's model
    and panels through its public face; the window owns one for its whole life.
*/
class InstrumentFileCommands
{
public:
    explicit InstrumentFileCommands (MainComponent& window) : window (window) {}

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
    void selectDirectory();

private:
    MainComponent& window;
};
