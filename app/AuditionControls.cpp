#include "AuditionControls.h"

#include "AuditionChain.h"
#include "InstrumentTransfer.h"
#include "PanelStack.h"
#include "PlayerProgram.h"

#include <cmath>

AuditionControls::AuditionControls (AuditionChain& c, PanelStack& p, juce::Button& button, juce::Slider& slider,
                                    juce::Label& label)
    : chain (c), panels (p), playButton (button), volume (slider), gainLabel (label)
{
}

AuditionControls::~AuditionControls()
{
    cancelPendingUpdate();
}

bool AuditionControls::isPlaying() const
{
    return playButton.getToggleState();
}

void AuditionControls::setPlaying (bool shouldPlay)
{
    if (shouldPlay == isPlaying())
        return;
    playButton.setToggleState (shouldPlay, juce::dontSendNotification);
    startOrStop();
}

void AuditionControls::restart()
{
    setPlaying (false);
    setPlaying (true);
}

void AuditionControls::startOrStop()
{
    auto& transport = chain.transport;
    auto* current = panels.shown();
    const auto gain = (float)volume.getValue();

    if (isPlaying())
    {
        chain.setStartGain (current != nullptr ? current->velocityFactor * gain : transport.getGain());
        transport.setPosition (0.0);
        // Without an open device nothing would ever pull the transport: it would stay
        // "playing" for good, and every stop would wait a second for the audio thread.
        // Left stopped, the timer switches the button back as for an empty chain.
        if (chain.audioDevices.getCurrentAudioDevice() != nullptr)
            transport.start();
        playButton.setButtonText ("PLAYING");
        return;
    }

    if (!transport.isPlaying())
        return;
    chain.setTransportGain (gain);
    if (current != nullptr)
        current->velocityFactor = 1.0f;
    transport.stop();
    playButton.setButtonText ("PLAY");
}

void AuditionControls::releasePlayButtonAtEnd()
{
    if (!isPlaying() || chain.transport.isPlaying())
        return;

    setPlaying (false);
    playButton.setButtonText ("PLAY");
    if (auto* current = panels.shown())
        current->velocityFactor = 1.0f;
}

void AuditionControls::volumeChanged()
{
    if (juce::ModifierKeys::getCurrentModifiers().isAltDown())
        volume.setValue (1.0, juce::sendNotificationSync);

    const double v = volume.getValue();
    juce::String text ("-inf");
    if (v != 0.0)
        text = juce::String ((int)(20.0 * std::log10 (v))) + "dB";
    gainLabel.setText (text, juce::dontSendNotification);
    chain.setTransportGain ((float)v);
    chain.player.setGain ((float)v);
}

void AuditionControls::schedulePlayerProgram()
{
    // Several edits in one message (a multi-file drop) build one program.
    triggerAsyncUpdate();
}

void AuditionControls::handleAsyncUpdate()
{
    auto* current = panels.shown();
    if (current == nullptr)
    {
        chain.player.setProgram (nullptr);
        return;
    }
    CInstrumentArticulation articulation;
    InstrumentTransfer::panelToArticulation (*current, articulation);
    chain.player.setProgram (PlayerProgram::fromArticulation (articulation, chain.instrumentModel->wavePool));
}
