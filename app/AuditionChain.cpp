#include "AuditionChain.h"

#include "CCompressedAudioSource.h"
#include "UserDialogs.h"

namespace
{
/** Frames that JUCE's buffering source decodes ahead of the audio thread. */
constexpr int kReadAheadFrames = 32768;
} // namespace

AuditionChain::AuditionChain() : instrumentModel (std::make_unique<CInstrument> (44100))
{
    readAheadThread.startThread();
    player.setMidiFeed (this);
    mixer.addInputSource (&transport, false);
    mixer.addInputSource (&player, false);
}

AuditionChain::~AuditionChain()
{
    transport.setSource (nullptr);
    sourcePlayer.setSource (nullptr);
    audioDevices.removeAudioCallback (&sourcePlayer);
    audioDevices.removeMidiInputDeviceCallback ({}, &midiCollector);
    mixer.removeAllInputs();

    auditionSource.reset();
    envelopes.forgetAll();
    instrumentModel.reset();
}

void AuditionChain::setTransportGain (float gain)
{
    const juce::ScopedLock sl (audioDevices.getAudioCallbackLock());
    transport.setGain (gain);
}

void AuditionChain::setStartGain (float gain)
{
    const juce::ScopedLock sl (audioDevices.getAudioCallbackLock());
    transport.setGain (gain);
    if (transport.isPlaying())
        return;
    // Each block ramps from the gain of the block before to the current one, and a stopped
    // transport's silent block takes the current one for the next. A block of no frames, under
    // the lock the device's blocks are pulled under, does that now, where the audio thread's
    // next block would have done it only later.
    juce::AudioBuffer<float> none (2, 0);
    transport.getNextAudioBlock (juce::AudioSourceChannelInfo (&none, 0, 0));
}

void AuditionChain::stopAudition()
{
    releaseAuditionSource();
    // The player's voices read pool samples too; they go under the callback lock, after which
    // no voice reads a sample. The program follows again once the pool has changed.
    {
        const juce::ScopedLock sl (audioDevices.getAudioCallbackLock());
        player.stopAllVoices();
    }
    if (onStopped)
        onStopped();
    // The outlines are measured from the pool's samples on a thread of their own: none may be
    // inside one when it changes. (A click's audition keeps them: the pool stays as it is.)
    envelopes.forgetAll();
}

void AuditionChain::fadeOutSounds()
{
    // A stopped transport fades its last block out before the audio thread lets go of it.
    releaseAuditionSource();
    const juce::ScopedLock sl (audioDevices.getAudioCallbackLock());
    player.fadeOutAllVoices();
}

void AuditionChain::releaseAuditionSource()
{
    // Once setSource returns, the audio thread (which pulls the transport under the
    // transport's lock) and the read-ahead thread (whose buffering client is removed from
    // readAheadThread, waiting for a slice in progress) can no longer reach the source, so
    // it and the sample it reads may go.
    transport.stop();
    transport.setSource (nullptr);
    auditionSource.reset();
}

void AuditionChain::loadFileIntoTransport (const juce::File& file)
{
    fadeOutSounds();

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* reader = formats.createReaderFor (file);
    if (reader == nullptr)
        return;

    const double rate = reader->sampleRate;
    auditionSource = std::make_unique<juce::AudioFormatReaderSource> (reader, true);
    transport.setSource (auditionSource.get(), kReadAheadFrames, &readAheadThread, rate);
}

void AuditionChain::loadCompressedDataIntoTransport (int waveIndex)
{
    fadeOutSounds();

    CWaveData& wave = *instrumentModel->wavePool.ReplyWaveData ((unsigned long) waveIndex);
    // The rest of a long sample of an opened instrument file is read from that file; if another
    // program changed the file since, only its first moments could be heard.
    if (! wave.IsReadable())
    {
        UserDialogs::get().showMessage (juce::MessageBoxIconType::WarningIcon, "Instrument Editor",
                                        "This sample can no longer be played whole: the instrument file it was "
                                        "read from was changed by another program since it was opened.");
        return;
    }
    auditionSource = std::make_unique<CCompressedAudioSource> (waveIndex, wave);
    ++auditionStarts;
    // JUCE's read-ahead thread rests 100 ms whenever the buffer needs no refill, so the
    // buffer must outlast that rest: 2048 frames (46 ms) would run dry and play gaps of
    // silence. 32768 frames, as for files, hold a third of a second even at 96 kHz.
    transport.setSource (auditionSource.get(), kReadAheadFrames, &readAheadThread, (double) wave.sampleRate);
}

AuditionProgress AuditionChain::progress() const
{
    AuditionProgress now;
    now.start = auditionStarts;
    if (dynamic_cast<const CCompressedAudioSource*> (auditionSource.get()) == nullptr)
        return now;
    // The transport's position is what the audio thread has taken from its buffering source
    // (an atomic there, read under the transport's own short lock), not how far the read-ahead
    // thread has decoded, which runs up to kReadAheadFrames ahead.
    const auto length = transport.getTotalLength();
    now.playing = transport.isPlaying() && length > 0;
    if (now.playing)
        now.fraction = juce::jlimit (0.0, 1.0, (double) transport.getNextReadPosition() / (double) length);
    return now;
}

void AuditionChain::nextBlock (juce::MidiBuffer& block, int numSamples)
{
    midiCollector.removeNextBlockOfMessages (block, numSamples);
}
