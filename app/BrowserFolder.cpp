#include "BrowserFolder.h"

#include "FileBrowser.h"
#include "UserDialogs.h"

BrowserFolder::BrowserFolder (FileBrowser& b, juce::ApplicationProperties& s, UserDialogs& d)
    : browser (b), settings (s), dialogs (d)
{
}

void BrowserFolder::restore()
{
    if (auto* file = settings.getUserSettings())
        path = file->getValue ("BrowserBasePath", path);
    browser.SetCurrentDir (path);
}

void BrowserFolder::choose()
{
    juce::File chosen;
    if (!dialogs.chooseDirectory ("Choose directory", juce::File (path), chosen))
        return;

    path = chosen.getFullPathName();
    browser.SetCurrentDir (path);
    if (auto* file = settings.getUserSettings())
        file->setValue ("BrowserBasePath", path);
}
