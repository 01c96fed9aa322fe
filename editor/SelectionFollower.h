#pragma once

#include "SampleCell.h"

class Articulation;

/**
    Keeps a panel's cell clicked last selected while its grid changes shape around it (rows
    moved, inserted or deleted, the column count changed): the slot that names the cell is
    renumbered, and Delete must empty that same cell, or none once it is gone. Made before the
    change; its end puts the selection right.
*/
class SelectionFollower
{
public:
    explicit SelectionFollower (Articulation& panel);
    ~SelectionFollower();

private:
    Articulation& panel;
    juce::Component::SafePointer<SampleCell> cell;
};
