#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Articulation;

/**
    Makes a panel's whole grid take a dropped folder, not only its cells: the space beside and
    below the cells is where a folder most often lands. The folder fills the panel as a drop on
    a cell does. Sample files still need the cell they go to, so the grid takes folders only.
*/
class PanelFolderTarget : public juce::DragAndDropTarget,
                          public juce::FileDragAndDropTarget
{
public:
    explicit PanelFolderTarget (Articulation& panel);

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int, int) override;

private:
    void fill (const juce::StringArray& folders);

    Articulation& panel;
};
