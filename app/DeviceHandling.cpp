#include "DeviceHandling.h"

#include "OpenFileWatch.h"
#include "SampleNotices.h"
#include "UserDialogs.h"

namespace
{
/** Copies the conversion's count of frames into the progress window's fraction, beside the
    conversion, until it is deleted. */
class ProgressCopy : public juce::Thread
{
public:
    ProgressCopy (const CPoolConversion::Progress& source, std::atomic<double>& target)
        : juce::Thread ("Conversion progress"), from (source), to (target)
    {
        startThread();
    }

    ~ProgressCopy() override { stopThread (-1); }

private:
    void run() override
    {
        for (; !threadShouldExit(); wait (20))
            to = from.fraction();
    }

    const CPoolConversion::Progress& from;
    std::atomic<double>& to;
};
} // namespace

DeviceHandling::DeviceHandling (AuditionChain& c, juce::ApplicationProperties& s, UserDialogs& d, OpenFileWatch& w)
    : chain (c), settings (s), dialogs (d), watch (w)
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
    auto& model = *chain.instrumentModel;
    const double rate = audioDevices.getAudioDeviceSetup().sampleRate;
    // No device could be opened: the model keeps the rate it has, and works without sound.
    if (! (rate > 0.0) || audioDevices.getCurrentAudioDevice() == nullptr)
        return;

    chain.midiCollector.reset (rate);
    const auto newRate = (unsigned int) rate;
    const auto oldRate = model.wavePool.sampleRate;
    if (newRate == oldRate || model.wavePool.wavesCount == 0)
    {
        model.SetSampleRate (newRate); // nothing to convert: no window, no waiting
        return;
    }

    // A large pool takes seconds: converted beside the pool on every core while the window
    // shows progress and the samples keep sounding; they are swapped in only once all are done.
    CPoolConversion::Progress progress;
    CPoolConversion conversion;
    dialogs.runLongTask ("Converting the samples to " + juce::String (newRate) + " Hz",
                         [&] (UserDialogs::LongTask& task)
                         {
                             // The conversion counts frames; the progress window reads a fraction.
                             const ProgressCopy copy (progress, task.progress);
                             conversion = model.PrepareSampleRate (newRate, 0, progress, task.cancelled);
                             return conversion.ready();
                         });

    if (conversion.ready())
    {
        chain.stopAudition();
        if (model.CommitSampleRate (conversion))
            return;
    }
    // Samples that another program took away from the open file cannot be converted; the
    // message names them and what becomes of them, so the window's watch need not say it again.
    std::vector<uint32_t> unreadable;
    for (uint32_t i = 0; i < model.wavePool.wavesCount; ++i)
        if (! model.wavePool.ReplyWaveData (i)->IsReadable())
            unreadable.push_back (i);
    if (! conversion.cancelled && ! unreadable.empty())
    {
        watch.toldOf (unreadable);
        dialogs.showMessage (
            juce::MessageBoxIconType::WarningIcon, "Instrument Editor",
            SampleNotices::notConverted (newRate, oldRate, SampleNotices::namesOf (model.wavePool, unreadable)));
    }
    else if (! conversion.cancelled)
    {
        const auto why = conversion.error.empty() ? juce::String() : "\n\n" + juce::String::fromUTF8 (conversion.error.c_str());
        dialogs.showMessage (juce::MessageBoxIconType::WarningIcon, "Instrument Editor",
                             "The samples could not be converted to " + juce::String (newRate) + " Hz." + why);
    }

    // The samples stay as they were; so should the device, or they would sound at the wrong pitch.
    auto setup = audioDevices.getAudioDeviceSetup();
    setup.sampleRate = oldRate;
    audioDevices.setAudioDeviceSetup (setup, true);
    const double restored = audioDevices.getAudioDeviceSetup().sampleRate;
    chain.midiCollector.reset (restored > 0.0 ? restored : rate);
    if (audioDevices.getCurrentAudioDevice() == nullptr || (unsigned int) restored != oldRate)
        dialogs.showMessage (juce::MessageBoxIconType::WarningIcon, "Instrument Editor",
                             "The samples stay at " + juce::String (oldRate) +
                                 " Hz, but the audio device "
                                 "could not return to that rate: they will sound at the wrong pitch "
                                 "until the device runs at " +
                                 juce::String (oldRate) + " Hz again.");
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

void DeviceHandling::showSettings (juce::Component& page, juce::Component* centreAround)
{
    page.setSize (500, 330); // room for the MIDI inputs' list
    dialogs.showModalDialog ("Audio Settings", page, centreAround, juce::Colours::azure);
    applyDeviceSampleRate();
    saveDeviceState();
}
