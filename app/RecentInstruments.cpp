#include "RecentInstruments.h"

namespace
{
constexpr const char* kSettingsKey = "RecentInstruments";
}

RecentInstruments::RecentInstruments (juce::ApplicationProperties& s) : settings (s)
{
    list.setMaxNumberOfItems (kMaxFiles);
}

void RecentInstruments::restore()
{
    // At the first use, not at construction: the window gives the settings their file only
    // after its parts are built.
    if (restored)
        return;
    restored = true;
    if (auto* file = settings.getUserSettings())
        list.restoreFromString (file->getValue (kSettingsKey));
}

void RecentInstruments::add (const juce::File& file)
{
    restore();
    list.addFile (file);
    store();
}

void RecentInstruments::remove (const juce::File& file)
{
    restore();
    list.removeFile (file);
    store();
}

juce::Array<juce::File> RecentInstruments::files()
{
    restore();
    list.removeNonExistentFiles();
    juce::Array<juce::File> result;
    for (int i = 0; i < list.getNumFiles(); ++i)
        result.add (list.getFile (i));
    return result;
}

juce::PopupMenu RecentInstruments::menu()
{
    juce::PopupMenu menu;
    const auto existing = files();
    for (int i = 0; i < existing.size(); ++i)
        menu.addItem (kFirstItemId + i, existing[i].getFullPathName());
    return menu;
}

juce::File RecentInstruments::fileForItem (int itemId)
{
    const auto existing = files();
    const int index = itemId - kFirstItemId;
    return juce::isPositiveAndBelow (index, existing.size()) ? existing[index] : juce::File();
}

void RecentInstruments::store()
{
    if (auto* file = settings.getUserSettings())
        file->setValue (kSettingsKey, list.toString());
}
