#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

/**
    The release-time presets as the panels offer them. The preset file is parsed once for all
    panels and again only when it changes; each panel keeps its own copy of the root element,
    whose named children are its menu entries (an entry's id is the element's position + 1, so
    a choice leads back to its element even when unnamed elements get no entry).
*/
class RvgPresetList
{
public:
    /** The presets from the program's preset file, or null when it is missing (the user is
        told, at most once inside a PresetWarningOnce) or unreadable. */
    static std::unique_ptr<juce::XmlElement> load (const juce::File& file);
    /** One entry per named preset. */
    static void fillMenu (const juce::XmlElement& root, juce::ComboBox& menu);
    /** The entry id of the first named preset with exactly these values, or 0 for none. */
    static int findMatching (const juce::XmlElement& root, float maxVeloMin, float maxVeloMax, float minVeloMin,
                             float minVeloMax);

    /** While one exists, the panels built meanwhile (an open of many articulations) tell the
        user about a missing preset file at most once. */
    struct PresetWarningOnce
    {
        PresetWarningOnce();
        ~PresetWarningOnce();
        PresetWarningOnce (const PresetWarningOnce&) = delete;
        PresetWarningOnce& operator= (const PresetWarningOnce&) = delete;
    };
};
