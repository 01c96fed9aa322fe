#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Articulation;

/** One cell of the grid: at most one pool sample, filled by drops, emptied by Alt-click,
    auditioned by a click. */
class SampleCell : public juce::Component,
                   public juce::DragAndDropTarget,
                   public juce::DragAndDropContainer,
                   public juce::ChangeBroadcaster,
                   public juce::Timer
{
public:
    SampleCell (int slotNumber, Articulation* owner);
    ~SampleCell() override;

    void setCellInfos (const juce::String& path);
    void setCellInfoFromInstrument (int waveIndex, const juce::String& text);
    void CalcRMS();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    void timerCallback() override;
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    bool dragHover = false;
    juce::String displayText;
    float level = 0.0f;
    int slotNumber = 0;
    Articulation* owner = nullptr;
    int waveIndex = -1;
    int flashCountdown = 0;
};
