#pragma once

#include "LevelMeter.h"

#include <juce_audio_processors/juce_audio_processors.h>

class PlayerProcessor;

/**
    The plugin's window: the instrument file (a chooser, or a ".kci" dropped on the window),
    the mode (kit or one articulation on every key), the articulations with their keys, the
    loader's message and a level meter. It only reads and asks the processor, which plays the
    same with the window closed.
*/
class PlayerEditor : public juce::AudioProcessorEditor, public juce::FileDragAndDropTarget, private juce::Timer
{
public:
    explicit PlayerEditor (PlayerProcessor& processor);
    ~PlayerEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    void timerCallback() override;
    void refresh();
    void chooseFile();
    void modeChosen();

    PlayerProcessor& player;
    juce::TextButton openButton{"Open..."};
    juce::Label fileLabel;
    juce::ComboBox mode;
    juce::TextEditor articulationList;
    juce::Label message;
    LevelMeter meter;
    std::unique_ptr<juce::FileChooser> chooser;
    int seenChanges = -1;
    juce::String seenFile;
    int seenArticulation = -2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayerEditor)
};
