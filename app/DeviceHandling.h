#pragma once

#include "AuditionChain.h"

class OpenFileWatch;
class UserDialogs;

/**
    The audio device of the main window: opened from the saved state at start (else JUCE's
    default output), changed in the "Audio Settings" dialog, its rate handed to the model, and
    its state kept in the settings file.
*/
class DeviceHandling
{
public:
    DeviceHandling (AuditionChain& chain, juce::ApplicationProperties& settings, UserDialogs& dialogs,
                    OpenFileWatch& watch);

    /** Opens the device the settings file remembers and connects the chain to it. */
    void openSavedDevice();
    /** Hands the device's rate to the model, converting pooled samples when it changed.
        A rate of 0 (no device could be opened) keeps the model's rate. */
    void applyDeviceSampleRate();
    /** Writes the device's state (and its enabled MIDI inputs) to the settings file now. */
    void saveDeviceState();
    /** "Audio Settings": shows `page` until the user closes it, then takes the device's rate
        and remembers the device. */
    void showSettings (juce::Component& page, juce::Component* centreAround);

private:
    AuditionChain& chain;
    juce::ApplicationProperties& settings;
    UserDialogs& dialogs;
    OpenFileWatch& watch;
};
