#pragma once

#include "CommandIds.h"
#include "GuiTestHelpers.h"
#include "MainComponent.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>

/**
    Drives the main window as a user does: finds its controls by their component IDs, invokes
    its commands through its command manager, and sends keys through its key mappings.
*/
namespace WindowDriver
{
/** The window's child with component ID `id`; a window without it stops the tests. */
template <typename Type> Type& child (juce::Component& window, const juce::String& id)
{
    auto* found = dynamic_cast<Type*> (window.findChildWithID (id));
    if (found == nullptr)
    {
        std::cerr << "The window has no " << id << " of that kind.\n";
        std::abort();
    }
    return *found;
}

inline juce::Button& button (juce::Component& window, const juce::String& id)
{
    return child<juce::Button> (window, id);
}

inline juce::Slider& volume (juce::Component& window)
{
    return child<juce::Slider> (window, "volume");
}

inline juce::Label& label (juce::Component& window, const juce::String& id)
{
    return child<juce::Label> (window, id);
}

inline ArtListBox& articulationList (juce::Component& window)
{
    return child<ArtListBox> (window, "articulations");
}

inline FileBrowser& files (juce::Component& window)
{
    return child<FileBrowser> (window, "files");
}

/** Runs `id` as a button or a key would, and returns when it has run. */
inline void invoke (MainComponent& window, juce::CommandID id)
{
    EXPECT_TRUE (window.commandManager().invokeDirectly (id, false)) << "command " << id;
}

/** A key press where no child took it: through the window's key mappings. True when a
    command took the key. */
inline bool press (MainComponent& window, const juce::KeyPress& key)
{
    return window.commandManager().getKeyMappings()->keyPressed (key, &window);
}

/** "PLAY" off and on again, as a user restarts a sound: the audition starts from its start. */
inline void restartPlayback (MainComponent& window)
{
    if (button (window, "play").getToggleState())
        invoke (window, CommandIds::togglePlay);
    invoke (window, CommandIds::togglePlay);
}

/** Waits until every drop of samples has been read into its cells (the files are read off the
    message thread), and the messages the drops sent are handled. */
inline bool waitForDrops (MainComponent& window)
{
    const bool done = GuiTest::pumpUntil ([&window] { return ! window.sampleDrops()->busy(); });
    GuiTest::flushMessages();
    return done;
}

/** The panel the list shows selected, or none. */
inline Articulation* shownPanel (MainComponent& window)
{
    return window.articulationPanels().shown();
}
} // namespace WindowDriver
