#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

/** The page shown in the "Audio Settings" dialog: JUCE's device selector. */
class AudioDemoSetupPage : public juce::Component
{
public:
    explicit AudioDemoSetupPage (juce::AudioDeviceManager& deviceManager);
    ~AudioDemoSetupPage() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::AudioDeviceManager& deviceManager;
    std::unique_ptr<juce::AudioDeviceSelectorComponent> selector;
};
