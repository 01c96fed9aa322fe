#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

/**
    The instruments opened or saved last, newest first, kept in the program's settings file
    under "RecentInstruments" so that they are there at the next start. The window's "Recent"
    menu offers them.
*/
class RecentInstruments
{
public:
    explicit RecentInstruments (juce::ApplicationProperties& settings);

    /** `file` goes to the top of the list, and the list to the settings. */
    void add (const juce::File& file);
    /** `file` leaves the list (it could not be opened). */
    void remove (const juce::File& file);
    /** The files of the list that still exist, newest first. */
    juce::Array<juce::File> files();

    /** One item per file, ids from kFirstItemId on, in the order of files(). */
    juce::PopupMenu menu();
    /** The file of a menu item id, or none. */
    juce::File fileForItem (int itemId);

    static constexpr int kFirstItemId = 1;
    static constexpr int kMaxFiles = 10;

private:
    void restore();
    void store();

    juce::ApplicationProperties& settings;
    juce::RecentlyOpenedFilesList list;
    bool restored = false;
};
