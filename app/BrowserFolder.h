#pragma once

#include <juce_data_structures/juce_data_structures.h>

class FileBrowser;
class UserDialogs;

/**
    The folder the file browser starts in and the choosers open at: read from the settings
    file at start, changed through "Select Directory", and remembered there.
*/
class BrowserFolder
{
public:
    BrowserFolder (FileBrowser& browser, juce::ApplicationProperties& settings, UserDialogs& dialogs);

    /** Reads the remembered folder and lists it in the browser. */
    void restore();
    juce::File folder() const { return juce::File (path); }
    /** Asks for a folder; the browser lists it and the settings remember it. */
    void choose();

private:
    FileBrowser& browser;
    juce::ApplicationProperties& settings;
    UserDialogs& dialogs;
    juce::String path{"/"};
};
