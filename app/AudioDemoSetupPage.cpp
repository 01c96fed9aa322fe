#include "AudioDemoSetupPage.h"

AudioDemoSetupPage::AudioDemoSetupPage (juce::AudioDeviceManager& manager)
    : deviceManager (manager)
{
    // MIDI inputs are offered too: they play the instrument (the device state remembers them).
    selector = std::make_unique<juce::AudioDeviceSelectorComponent> (deviceManager, 0, 0, 0, 2, true, false, true, false);
    addAndMakeVisible (*selector);
    setSize (600, 400);
}

AudioDemoSetupPage::~AudioDemoSetupPage() = default;

void AudioDemoSetupPage::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::grey);
}

void AudioDemoSetupPage::resized()
{
    selector->setBounds (8, 8, getWidth() - 16, getHeight() - 16);
}
