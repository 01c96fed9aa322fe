#include "DeviceHandling.h"

DeviceHandling::DeviceHandling (AuditionChain& c, juce::ApplicationProperties& s) : chain (c), settings (s)
{
}

void DeviceHandling::openSavedDevice()
{
    std::unique_ptr<juce::XmlElement> savedState;
    if (auto* file = settings.getUserSettings())
        savedState = file->getXmlValue ("audioDeviceState");
    chain.audioDevices.initialise (0, 2, savedState.get(), true, {}, nullptr);
    chain.audioDevices.addAudioCallback (&chain.sourcePlayer);
    savedState.reset();
    applyDeviceSampleRate();
    // Every enabled MIDI input feeds the player; which ones are enabled is part of the
    // device state the settings file keeps.
    chain.audioDevices.addMidiInputDeviceCallback ({}, &chain.midiCollector);
    chain.sourcePlayer.setSource (&chain.mixer);
}

void DeviceHandling::applyDeviceSampleRate()
{
    auto& audioDevices = chain.audioDevices;
    auto& instrumentModel = chain.instrumentModel;
    const double rate = audioDevices.getAudioDeviceSetup().sampleRate;
    // No device could be opened: the model keeps the rate it has, and works without sound.
    if (! (rate > 0.0) || audioDevices.getCurrentAudioDevice() == nullptr)
        return;

    chain.midiCollector.reset (rate);
    const auto newRate = (unsigned int) rate;
    if (newRate != instrumentModel->wavePool.sampleRate)
        chain.stopAudition();
    instrumentModel->SetSampleRate (newRate);
}

void DeviceHandling::saveDeviceState()
{
    auto* file = settings.getUserSettings();
    if (file == nullptr)
        return;
    if (auto state = chain.audioDevices.createStateXml())
        file->setValue ("audioDeviceState", state.get());
    else
        file->setValue ("audioDeviceState", juce::String());
    file->saveIfNeeded();
    settings.closeFiles();
}
