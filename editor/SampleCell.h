#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

class Articulation;
class CInstrument;
class CWavePeaks;

/** One cell of the grid: at most one pool sample, filled by drops (from the file browser,
    another cell or the system's file manager), emptied by Alt-click, auditioned by a click.
    It draws its sample's outline behind the name and level, and while the audition it started
    plays, the play position over it. */
class SampleCell : public juce::Component,
                   public juce::DragAndDropTarget,
                   public juce::DragAndDropContainer,
                   public juce::ChangeBroadcaster,
                   public juce::Timer,
                   public juce::FileDragAndDropTarget
{
public:
    SampleCell (int slotNumber, Articulation* owner);
    ~SampleCell() override;

    /** Fills the cell from the sample file at `path` (an empty path only clears the text).
        False when a file was named but could not be used; `refusal` then says why. */
    bool setCellInfos (const juce::String& path, juce::String* refusal = nullptr);
    void setCellInfoFromInstrument (int waveIndex, const juce::String& text);
    void CalcRMS();
    /** Rebuilds `displayText` from the pool's name of `waveIndex` and `level`,
        e.g. "Kick01 (Ampl:12.35)". */
    void updateDisplayText();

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

    // Files dragged from the system's file manager fill cells as a browser drop does.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    bool dragHover = false;
    juce::String displayText;
    float level = 0.0f;
    int slotNumber = 0;
    Articulation* owner = nullptr;
    int waveIndex = -1;
    int flashCountdown = 0;
    /** The share of the sample heard while the audition this cell started plays; -1 otherwise. */
    double playPosition = -1.0;

    /** Timer ticks of the click flash: 8 × 30 ms, about a quarter of a second. The same ticks
        move the play position, about 33 times a second. */
    static constexpr int kFlashTicks = 8;
    static constexpr int kFlashIntervalMs = 30;

private:
    CInstrument* instrument() const;
    /** The outline of the cell's sample when measured; null otherwise (asked for then). */
    std::shared_ptr<const CWavePeaks> envelope();
    /** Follows the audition this cell started; false once it no longer plays. */
    bool followAudition();
    /** Where the outline and the play position are drawn: inside the border. */
    juce::Rectangle<int> envelopeArea() const { return getLocalBounds().reduced (1); }

    /** The audition this cell's click started (AuditionProgress::start); 0 when none plays. */
    uint64_t auditionStart = 0;
};
