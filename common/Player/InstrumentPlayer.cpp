#include "InstrumentPlayer.h"

#include "WaveData.h"

#include <algorithm>
#include <cmath>

namespace
{
/** The shortest release: a zero or tiny release time still fades over 2 ms (88 frames at
    44.1 kHz, well inside one block) instead of cutting the sound off with a step. */
constexpr double kMinReleaseSeconds = 0.002;
/** A fade never lasts longer than this many frames (over 13 hours at 44.1 kHz), so a huge
    release time from a file cannot overflow the frame count. */
constexpr double kMaxFadeFrames = 2147483647.0;
} // namespace

InstrumentPlayer::InstrumentPlayer()
{
    // Room for a busy block of device and keyboard notes, so adding them does not allocate.
    incoming.ensureSize (8192);
}

InstrumentPlayer::~InstrumentPlayer() = default;

//==============================================================================
void InstrumentPlayer::setProgram (std::shared_ptr<const PlayerProgram> program)
{
    auto handover = std::make_unique<Handover>();
    handover->nextCell.assign (program != nullptr ? program->layers.size() : 0, 0);
    handover->program = std::move (program);
    handover->serial = nextSerial++;
    Handover* raw = handover.get();
    handovers.push_back (std::move (handover));

    // A program still pending was never seen by the audio thread: the exchange hands it back
    // to this thread alone, so it can go at once.
    if (Handover* unseen = pending.exchange (raw, std::memory_order_acq_rel))
        handovers.erase (std::remove_if (handovers.begin(), handovers.end(),
                                         [unseen] (const auto& h) { return h.get() == unseen; }),
                         handovers.end());
    collectHandovers();
}

void InstrumentPlayer::collectHandovers()
{
    // The audio thread only moves forward, to the newest program set: every program older than
    // the one it has acknowledged is out of its reach.
    const uint64_t inUse = acknowledged.load (std::memory_order_acquire);
    handovers.erase (std::remove_if (handovers.begin(), handovers.end(),
                                     [inUse] (const auto& h) { return h->serial < inUse; }),
                     handovers.end());
}

void InstrumentPlayer::stopAllVoices()
{
    for (auto& voice : voices)
        voice = Voice();
    current = nullptr;
    pending.store (nullptr, std::memory_order_release);
    handovers.clear();
    activeVoices.store (0, std::memory_order_release);
    soundingVoices.store (0, std::memory_order_release);
}

//==============================================================================
void InstrumentPlayer::prepareToPlay (int, double rate)
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
}

void InstrumentPlayer::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    info.clearActiveBufferRegion();
    incoming.clear();
    if (midiFeed != nullptr)
        midiFeed->nextBlock (incoming, info.numSamples);
    keyboardState.processNextMidiBuffer (incoming, 0, info.numSamples, true);
    renderNextBlock (*info.buffer, info.startSample, info.numSamples, incoming);
}

void InstrumentPlayer::takePendingProgram()
{
    Handover* next = pending.exchange (nullptr, std::memory_order_acq_rel);
    if (next == nullptr)
        return;
    current = next;
    acknowledged.store (next->serial, std::memory_order_release);
}

void InstrumentPlayer::renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                        const juce::MidiBuffer& midi)
{
    takePendingProgram();
    const float gainScale = outputGain.load (std::memory_order_relaxed);
    const int frames = std::max (0, std::min (numSamples, buffer.getNumSamples() - startSample));
    const int channels = buffer.getNumChannels();
    float* left = channels > 0 && frames > 0 ? buffer.getWritePointer (0, startSample) : nullptr;
    float* right = channels > 1 && frames > 0 ? buffer.getWritePointer (1, startSample) : nullptr;

    auto renderUpTo = [&] (int from, int to) {
        if (left == nullptr || to <= from)
            return;
        for (auto& voice : voices)
            if (voice.state != VoiceState::free)
                renderVoice (voice, left + from, right != nullptr ? right + from : nullptr, to - from, gainScale);
    };

    int position = 0;
    for (const auto metadata : midi)
    {
        const int at = std::clamp (metadata.samplePosition, 0, std::max (0, frames - 1));
        renderUpTo (position, at);
        position = std::max (position, at);
        handleMessage (metadata.getMessage());
    }
    renderUpTo (position, frames);

    int active = 0, sounding = 0;
    for (const auto& voice : voices)
    {
        if (voice.state == VoiceState::free)
            continue;
        ++sounding;
        if (voice.state != VoiceState::stolen)
            ++active;
    }
    activeVoices.store (active, std::memory_order_release);
    soundingVoices.store (sounding, std::memory_order_release);
    renderedFrames.fetch_add (frames, std::memory_order_acq_rel);
}

//==============================================================================
void InstrumentPlayer::handleMessage (const juce::MidiMessage& message)
{
    // A note-on with velocity 0 is a note-off, as MIDI defines it.
    if (message.isNoteOn())
        startNote (message.getNoteNumber(), message.getVelocity());
    else if (message.isNoteOff())
        releaseNote (message.getNoteNumber());
    else if (message.isAllSoundOff())
        releaseAll (true);
    else if (message.isAllNotesOff())
        releaseAll (false);
}

void InstrumentPlayer::startNote (int note, int velocity)
{
    if (current == nullptr || current->program == nullptr)
        return;
    const auto& program = *current->program;
    const int layerIndex = program.layerForVelocity (velocity);
    if (layerIndex < 0)
        return;
    const auto& layer = program.layers[(size_t) layerIndex];
    if (layer.cells.empty())
        return;

    uint32_t& nextCell = current->nextCell[(size_t) layerIndex];
    const CWaveData* wave = layer.cells[nextCell % layer.cells.size()];
    nextCell = (uint32_t) ((nextCell + 1) % layer.cells.size());

    const bool stereo = wave->IsStereo();
    const uint32_t frames = wave->ReplySamplesCount() / (stereo ? 2u : 1u);
    if (frames == 0)
        return;

    // Too many voices: the oldest one makes room by fading out quickly.
    int active = 0;
    Voice* oldest = nullptr;
    for (auto& voice : voices)
    {
        if (voice.state == VoiceState::free || voice.state == VoiceState::stolen)
            continue;
        ++active;
        if (oldest == nullptr || voice.order < oldest->order)
            oldest = &voice;
    }
    if (active >= kMaxVoices && oldest != nullptr)
    {
        fadeOut (*oldest, kStealFadeSeconds);
        oldest->state = VoiceState::stolen;
    }

    Voice* slot = nullptr;
    for (auto& voice : voices)
        if (voice.state == VoiceState::free)
        {
            slot = &voice;
            break;
        }
    if (slot == nullptr)
    {
        // Every slot fades a stolen voice: the quietest of them ends now.
        for (auto& voice : voices)
            if (slot == nullptr || voice.envelope < slot->envelope)
                slot = &voice;
    }

    Voice& voice = *slot;
    voice = Voice();
    voice.wave = wave;
    voice.state = VoiceState::held;
    voice.stereo = stereo;
    voice.note = note;
    voice.order = ++voiceOrder;
    voice.framesLeft = frames;
    voice.gain = PlayerProgram::volumeAt (layer, velocity);
    voice.releaseSeconds = PlayerProgram::releaseTimeAt (layer, velocity);
    wave->InitCounters (voice.bitPosition, voice.blockCounter, voice.sampleWidth, voice.samplesDelivered,
                        voice.magnitudeMask, voice.signMask, voice.alignShift);
    startedNotes.fetch_add (1, std::memory_order_acq_rel);
}

void InstrumentPlayer::releaseNote (int note)
{
    for (auto& voice : voices)
        if (voice.state == VoiceState::held && voice.note == note)
        {
            fadeOut (voice, std::max ((double) voice.releaseSeconds, kMinReleaseSeconds));
            voice.state = VoiceState::releasing;
        }
}

void InstrumentPlayer::releaseAll (bool quickly)
{
    for (auto& voice : voices)
    {
        if (voice.state == VoiceState::free)
            continue;
        if (quickly)
            fadeOut (voice, kStealFadeSeconds);
        else if (voice.state == VoiceState::held)
            fadeOut (voice, std::max ((double) voice.releaseSeconds, kMinReleaseSeconds));
        if (voice.state == VoiceState::held)
            voice.state = VoiceState::releasing;
    }
}

void InstrumentPlayer::fadeOut (Voice& voice, double seconds)
{
    const double frames = std::clamp (std::round (seconds * sampleRate), 1.0, kMaxFadeFrames);
    // A fade already on its way that ends sooner keeps going as it is.
    if (voice.state != VoiceState::held && voice.fadeFramesLeft <= (uint32_t) frames)
        return;
    voice.fadeFramesLeft = (uint32_t) frames;
    voice.envelopeStep = voice.envelope / (float) frames;
}

void InstrumentPlayer::renderVoice (Voice& voice, float* left, float* right, int numSamples, float gainScale)
{
    const int channels = voice.stereo ? 2 : 1;
    const float gain = voice.gain * gainScale;
    float decoded[2 * kDecodeFrames];

    for (int done = 0; done < numSamples && voice.state != VoiceState::free;)
    {
        const int chunk = (int) std::min<uint32_t> ((uint32_t) std::min (kDecodeFrames, numSamples - done), voice.framesLeft);
        voice.wave->FillBufferWithSampleData ((long) (chunk * channels), decoded, voice.bitPosition, voice.blockCounter,
                                              voice.sampleWidth, voice.samplesDelivered, voice.magnitudeMask,
                                              voice.signMask, voice.alignShift);
        float* l = left + done;
        float* r = right != nullptr ? right + done : nullptr;
        const float* in = decoded;
        const int rightOffset = channels - 1; // a mono value goes to both sides

        if (voice.state == VoiceState::held)
        {
            for (int i = 0; i < chunk; ++i, in += channels)
                l[i] += in[0] * gain;
            if (r != nullptr)
            {
                in = decoded + rightOffset;
                for (int i = 0; i < chunk; ++i, in += channels)
                    r[i] += in[0] * gain;
            }
        }
        else
        {
            for (int i = 0; i < chunk; ++i, in += channels)
            {
                const float g = gain * voice.envelope;
                l[i] += in[0] * g;
                if (r != nullptr)
                    r[i] += in[rightOffset] * g;
                voice.envelope -= voice.envelopeStep;
                if (--voice.fadeFramesLeft == 0)
                {
                    voice.state = VoiceState::free;
                    break;
                }
            }
        }

        voice.framesLeft -= (uint32_t) chunk;
        if (voice.framesLeft == 0)
            voice.state = VoiceState::free;
        done += chunk;
    }
}
