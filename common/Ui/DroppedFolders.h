#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The folders among what was dropped: the articulation list and a panel's grid both map a
    dropped folder, from the file browser or from the system's file manager, and ignore the rest.
*/
class DroppedFolders
{
public:
    /** The folders of `paths` (quoted or not), as absolute paths in the order given. */
    static juce::StringArray in (const juce::StringArray& paths);
    /** The paths a drag inside the program carries: only a sample file source's drags name
        files; the list's own rows and the cells do not. */
    static juce::StringArray pathsOf (const juce::DragAndDropTarget::SourceDetails& details);
};
