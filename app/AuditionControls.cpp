#include "AuditionControls.h"

#include "Articulation.h"
#include "Instrument.h"
#include "InstrumentTransfer.h"
#include "MainComponent.h"
#include "PlayerProgram.h"

void AuditionControls::handlePlayButton()
{
    auto& playButton = *window.playButton;
    auto& transport = window.transport;
    auto* current = window.currentArticulation;
    const bool hasPanels = window.articulationStack != nullptr && window.articulationStack->panels.size() > 0;
    const auto volume = (float)window.volumeSlider->getValue();

    if (playButton.getToggleState())
    {
        if (hasPanels && current != nullptr)
            window.setTransportGain (current->velocityFactor * volume);
        // Lets the audio thread take the new gain before the first frame, so the sound
        // starts at its level instead of ramping up from the old one.
        juce::Thread::sleep (40);
        transport.setPosition (0.0);
        // Without an open device nothing would ever pull the transport: it would stay
        // "playing" for good, and every stop would wait a second for the audio thread.
        // Left stopped, the timer switches the button back as for an empty chain.
        if (window.audioDevices.getCurrentAudioDevice() != nullptr)
            transport.start();
        playButton.setButtonText ("PLAYING");
        return;
    }

    if (!transport.isPlaying())
        return;
    window.setTransportGain (volume);
    if (hasPanels && current != nullptr)
        current->velocityFactor = 1.0f;
    transport.stop();
    playButton.setButtonText ("PLAY");
}

void AuditionControls::releasePlayButtonAtEnd()
{
    auto& playButton = *window.playButton;
    if (!playButton.getToggleState() || window.transport.isPlaying())
        return;

    playButton.setToggleState (false, juce::sendNotificationSync);
    playButton.setButtonText ("PLAY");
    if (window.articulationStack->panels.size() > 0 && window.currentArticulation != nullptr)
        window.currentArticulation->velocityFactor = 1.0f;
}

void AuditionControls::schedulePlayerProgram()
{
    // Several edits in one message (a multi-file drop) build one program.
    if (playerProgramPending)
        return;
    playerProgramPending = true;
    juce::Component::SafePointer<MainComponent> self (&window);
    juce::MessageManager::callAsync (
        [self]
        {
            if (self != nullptr)
                self->auditionControls.updatePlayerProgram();
        });
}

void AuditionControls::updatePlayerProgram()
{
    playerProgramPending = false;
    if (window.currentArticulation == nullptr)
    {
        window.player.setProgram (nullptr);
        return;
    }
    CInstrumentArticulation articulation;
    InstrumentTransfer::panelToArticulation (*window.currentArticulation, articulation);
    window.player.setProgram (PlayerProgram::fromArticulation (articulation, window.instrumentModel->wavePool));
}
