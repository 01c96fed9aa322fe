/*
 * Plays an instrument from MIDI by mixing voices that decode compressed waves block by block. The
 * control thread packs programs, a key-to-program map and round-robin counters into a
 * serial-numbered handover and publishes it through the atomic pending pointer. The audio thread
 * adopts it at the start of a block and renders voices up to each MIDI event so notes start on
 * their frame. It then reports the oldest serial that it or any voice still reads, so the control
 * thread can free older handovers. Voices move from held to releasing or stolen while they fade,
 * and become free when the fade or the wave ends.
 */
#include "InstrumentPlayer.h"

#include "InstrumentData.h"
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

// The pool is twice the voice limit, so stolen voices can finish their fades while new notes take
// other slots; a limit of 0 or less becomes 1, giving 2 slots.
InstrumentPlayer::InstrumentPlayer (int voiceLimit)
    : maxVoices (std::max (1, voiceLimit)), voices (2 * (size_t)std::max (1, voiceLimit))
{
    // Room for a busy block of device and keyboard notes, so adding them does not allocate.
    incoming.ensureSize (8192);
}

InstrumentPlayer::~InstrumentPlayer() = default;

//==============================================================================
void InstrumentPlayer::setProgram (std::shared_ptr<const PlayerProgram> program)
{
    auto handover = std::make_unique<Handover>();
    // With a program every key plays it (index 0); without one every key maps to -1 and stays
    // silent.
    handover->keyProgram.fill (program != nullptr ? 0 : -1);
    if (program != nullptr)
    {
        // One round-robin counter per layer, all starting at the first cell.
        handover->nextCell.emplace_back (program->layers.size(), 0);
        handover->programs.push_back (std::move (program));
    }
    handOver (std::move (handover));
}

void InstrumentPlayer::setInstrument (std::shared_ptr<const CInstrument> instrument, int articulation)
{
    auto handover = std::make_unique<Handover>();
    handover->keyProgram.fill (-1);
    if (instrument != nullptr)
    {
        const int count = (int)instrument->articulations.size();
        const bool kit = articulation == kKitArticulation;
        const int first = kit ? 0 : articulation;
        // A kit puts one articulation on each key from kKitFirstKey up, so the count is capped at
        // the keys left below 128. A single articulation out of range gives an empty loop, and the
        // keys stay at -1.
        const int last = kit ? std::min (count, 128 - kKitFirstKey) : std::min (count, articulation + 1);
        for (int a = std::max (0, first); a < last; ++a)
        {
            auto program = PlayerProgram::fromArticulation (instrument->articulations[(size_t)a], instrument->wavePool);
            handover->nextCell.emplace_back (program->layers.size(), 0);
            handover->programs.push_back (std::move (program));
        }
        if (kit)
            for (size_t i = 0; i < handover->programs.size(); ++i)
                handover->keyProgram[(size_t)kKitFirstKey + i] = (int16_t)i;
        else if (!handover->programs.empty())
            handover->keyProgram.fill (0);
    }
    // The handover also holds the instrument, so it stays alive while the programs built from it
    // can still be reached by the audio thread.
    handover->owner = std::move (instrument);
    handOver (std::move (handover));
}

void InstrumentPlayer::handOver (std::unique_ptr<Handover> handover)
{
    // Serials only grow, which lets collectHandovers free everything below the one the audio
    // thread reports.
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
    // The audio thread reports the oldest handover that it or one of its voices still reads;
    // it only ever moves on to newer ones, so every older one is out of its reach.
    const uint64_t inUse = acknowledged.load (std::memory_order_acquire);
    // Example: with handovers 3, 4 and 5 kept and the audio thread reporting 4, only 3 is freed.
    handovers.erase (std::remove_if (handovers.begin(), handovers.end(),
                                     [inUse] (const auto& h) { return h->serial < inUse; }),
                     handovers.end());
}

// Resets the voices, the pedals, the published program and every counter at once, with no fades,
// and drops every handover.
void InstrumentPlayer::stopAllVoices()
{
    for (auto& voice : voices)
        voice = Voice();
    slotsInUse = 0;
    pedalDown.fill (false);
    current = nullptr;
    pending.store (nullptr, std::memory_order_release);
    handovers.clear();
    acknowledged.store (0, std::memory_order_release);
    activeVoices.store (0, std::memory_order_release);
    soundingVoices.store (0, std::memory_order_release);
}

// Unlike stopAllVoices, voices end with the short steal fade, and the current program stays.
void InstrumentPlayer::fadeOutAllVoices()
{
    releaseAll (true);
    pedalDown.fill (false);
}

//==============================================================================
void InstrumentPlayer::prepareToPlay (int, double rate)
{
    // A rate of zero or less falls back to 44.1 kHz, so fade lengths in frames stay positive.
    sampleRate = rate > 0.0 ? rate : 44100.0;
}

void InstrumentPlayer::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    info.clearActiveBufferRegion();
    incoming.clear();
    if (midiFeed != nullptr)
        midiFeed->nextBlock (incoming, info.numSamples);
    // Keyboard events are merged into the same buffer as the feed's events, so both go through one
    // timed path.
    keyboardState.processNextMidiBuffer (incoming, 0, info.numSamples, true);
    renderNextBlock (*info.buffer, info.startSample, info.numSamples, incoming);
}

void InstrumentPlayer::takePendingProgram()
{
    // Taking the pointer with an exchange leaves pending empty, so the control thread knows this
    // handover was seen and must not free it on its own.
    Handover* next = pending.exchange (nullptr, std::memory_order_acq_rel);
    if (next == nullptr)
        return;
    current = next;
}

void InstrumentPlayer::renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                        const juce::MidiBuffer& midi)
{
    takePendingProgram();
    const float gainScale = outputGain.load (std::memory_order_relaxed);
    // The frame count is clipped to the part of the buffer after startSample; a negative result
    // becomes 0, and then nothing is rendered.
    const int frames = std::max (0, std::min (numSamples, buffer.getNumSamples() - startSample));
    const int channels = buffer.getNumChannels();
    float* left = channels > 0 && frames > 0 ? buffer.getWritePointer (0, startSample) : nullptr;
    float* right = channels > 1 && frames > 0 ? buffer.getWritePointer (1, startSample) : nullptr;

    // A mono buffer gets only the left side; voices still advance only as far as they are rendered
    // here.
    auto renderUpTo = [&] (int from, int to) {
        if (left == nullptr || to <= from)
            return;
        for (size_t i = 0; i < slotsInUse; ++i)
            if (voices[i].state != VoiceState::free)
                renderVoice (voices[i], left + from, right != nullptr ? right + from : nullptr, to - from, gainScale);
    };

    int position = 0;
    for (const auto metadata : midi)
    {
        // Events are clamped into the block, and the position never moves back, so late or
        // out-of-order timestamps render no frame twice.
        const int at = std::clamp (metadata.samplePosition, 0, std::max (0, frames - 1));
        renderUpTo (position, at);
        position = std::max (position, at);
        // System exclusive and other messages the player has no use for are passed over before
        // a juce::MidiMessage would copy one longer than a pointer to the heap.
        if (metadata.numBytes <= 3 && metadata.data[0] < 0xf0)
            handleMessage (metadata.getMessage());
    }
    renderUpTo (position, frames);

    int active = 0, sounding = 0;
    size_t highest = 0;
    // The oldest serial starts at the current program's and is lowered by any voice that still
    // plays a wave of an older program.
    uint64_t oldestSerial = current != nullptr ? current->serial : 0;
    for (size_t i = 0; i < slotsInUse; ++i)
    {
        const auto& voice = voices[i];
        if (voice.state == VoiceState::free)
            continue;
        highest = i + 1;
        oldestSerial = std::min (oldestSerial, voice.serial);
        ++sounding;
        if (voice.state != VoiceState::stolen)
            ++active;
    }
    // Trailing free slots are dropped from the scan range, so later loops over slotsInUse skip
    // them.
    slotsInUse = highest;
    acknowledged.store (oldestSerial, std::memory_order_release);
    activeVoices.store (active, std::memory_order_release);
    soundingVoices.store (sounding, std::memory_order_release);
    renderedFrames.fetch_add (frames, std::memory_order_acq_rel);
}

//==============================================================================
void InstrumentPlayer::handleMessage (const juce::MidiMessage& message)
{
    // A note-on with velocity 0 is a note-off, as MIDI defines it.
    const int channel = std::clamp (message.getChannel(), 0, 16);
    // Only notes, the sustain pedal and the all-sound and all-notes messages act; the channel from
    // a channel message is 1 to 16 and indexes pedalDown.
    if (message.isNoteOn())
        startNote (channel, message.getNoteNumber(), message.getVelocity());
    else if (message.isNoteOff())
        releaseNote (channel, message.getNoteNumber());
    else if (message.isSustainPedalOn())
        setPedal (channel, true);
    else if (message.isSustainPedalOff())
        setPedal (channel, false);
    else if (message.isAllSoundOff())
        releaseAll (true);
    else if (message.isAllNotesOff())
        releaseAll (false);
}

void InstrumentPlayer::startNote (int channel, int note, int velocity)
{
    if (current == nullptr || note < 0 || note > 127)
        return;
    // Keys mapped to -1 have no program and make no sound.
    const int programIndex = current->keyProgram[(size_t)note];
    if (programIndex < 0)
        return;
    const auto& program = *current->programs[(size_t)programIndex];
    const int layerIndex = program.layerForVelocity (velocity);
    if (layerIndex < 0)
        return;
    const auto& layer = program.layers[(size_t) layerIndex];
    if (layer.cells.empty())
        return;

    // Round robin per layer: with 3 cells, successive notes use cells 0, 1, 2, 0, and the counter
    // stays below the cell count.
    uint32_t& nextCell = current->nextCell[(size_t)programIndex][(size_t)layerIndex];
    const CWaveData* wave = layer.cells[nextCell % layer.cells.size()];
    nextCell = (uint32_t) ((nextCell + 1) % layer.cells.size());

    const bool stereo = wave->IsStereo();
    // The wave's sample count covers both sides of a stereo wave, so it is halved to get frames.
    const uint32_t frames = wave->ReplySamplesCount() / (stereo ? 2u : 1u);
    if (frames == 0)
        return;

    // The note's old voices give way quickly instead of stopping with a step.
    for (size_t i = 0; i < slotsInUse; ++i)
    {
        Voice& old = voices[i];
        if (old.note == note && old.channel == channel &&
            (old.state == VoiceState::held || old.state == VoiceState::releasing))
        {
            // fadeOut must run before the state changes, since it checks whether the voice is
            // still held.
            fadeOut (old, kRetriggerFadeSeconds);
            old.state = VoiceState::stolen;
        }
    }

    // Retriggered voices are now stolen and no longer count, so a repeated note often needs no
    // steal.
    if (Voice* victim = voiceToSteal())
    {
        fadeOut (*victim, kStealFadeSeconds);
        victim->state = VoiceState::stolen;
    }

    Voice& voice = freeSlot();
    voice = Voice();
    voice.wave = wave;
    voice.state = VoiceState::held;
    voice.stereo = stereo;
    voice.note = note;
    voice.channel = channel;
    // A rising order number ranks voices by age for stealing.
    voice.order = ++voiceOrder;
    // Tags the voice with its handover so that handover is not freed while the voice reads its
    // wave.
    voice.serial = current->serial;
    voice.framesLeft = frames;
    voice.gain = PlayerProgram::volumeAt (layer, velocity);
    voice.releaseSeconds = PlayerProgram::releaseTimeAt (layer, velocity);
    wave->InitCounters (voice.bitPosition, voice.blockCounter, voice.sampleWidth, voice.samplesDelivered,
                        voice.magnitudeMask, voice.signMask, voice.alignShift);
    startedNotes.fetch_add (1, std::memory_order_acq_rel);
}

// Counts only held and releasing voices, since stolen ones are already fading; with a limit of 4
// and 4 such voices, the oldest releasing one is taken, or the oldest held one if none is
// releasing.
InstrumentPlayer::Voice* InstrumentPlayer::voiceToSteal()
{
    // Too many voices: a released one makes room before any held one, the oldest first.
    int active = 0;
    Voice* oldestHeld = nullptr;
    Voice* oldestReleasing = nullptr;
    for (size_t i = 0; i < slotsInUse; ++i)
    {
        Voice& voice = voices[i];
        if (voice.state == VoiceState::held)
        {
            ++active;
            if (oldestHeld == nullptr || voice.order < oldestHeld->order)
                oldestHeld = &voice;
        }
        else if (voice.state == VoiceState::releasing)
        {
            ++active;
            if (oldestReleasing == nullptr || voice.order < oldestReleasing->order)
                oldestReleasing = &voice;
        }
    }
    if (active < maxVoices)
        return nullptr;
    return oldestReleasing != nullptr ? oldestReleasing : oldestHeld;
}

// Takes the lowest free slot and widens the scan range to include it.
InstrumentPlayer::Voice& InstrumentPlayer::freeSlot()
{
    for (size_t i = 0; i < voices.size(); ++i)
        if (voices[i].state == VoiceState::free)
        {
            slotsInUse = std::max (slotsInUse, i + 1);
            return voices[i];
        }
    // Every slot fades a stolen voice: the quietest of them ends now.
    Voice* quietest = &voices[0];
    for (auto& voice : voices)
        if (voice.envelope < quietest->envelope)
            quietest = &voice;
    return *quietest;
}

void InstrumentPlayer::releaseNote (int channel, int note)
{
    for (size_t i = 0; i < slotsInUse; ++i)
    {
        Voice& voice = voices[i];
        if (voice.state != VoiceState::held || voice.note != note || voice.channel != channel || voice.sustained)
            continue;
        // With the pedal down, the voice stays held but is marked, so setPedal releases it when
        // the pedal comes up.
        if (pedalDown[(size_t)channel])
            voice.sustained = true;
        else
            release (voice);
    }
}

// A sustained voice whose key is still down can't be told apart here; lifting the pedal releases
// every marked held voice on the channel.
void InstrumentPlayer::setPedal (int channel, bool down)
{
    pedalDown[(size_t)channel] = down;
    if (down)
        return;
    for (size_t i = 0; i < slotsInUse; ++i)
        if (voices[i].sustained && voices[i].channel == channel && voices[i].state == VoiceState::held)
            release (voices[i]);
}

// A release of at least 2 ms avoids a click even when the layer's release time is zero.
void InstrumentPlayer::release (Voice& voice)
{
    fadeOut (voice, std::max ((double)voice.releaseSeconds, kMinReleaseSeconds));
    voice.state = VoiceState::releasing;
    voice.sustained = false;
}

void InstrumentPlayer::releaseAll (bool quickly)
{
    for (size_t i = 0; i < slotsInUse; ++i)
    {
        Voice& voice = voices[i];
        if (voice.state == VoiceState::free)
            continue;
        // A quick stop shortens every fade, stolen voices included; a normal one starts the
        // release only on held voices and leaves fades in progress alone.
        if (quickly)
            fadeOut (voice, kStealFadeSeconds);
        else if (voice.state == VoiceState::held)
            fadeOut (voice, std::max ((double) voice.releaseSeconds, kMinReleaseSeconds));
        if (voice.state == VoiceState::held)
            voice.state = VoiceState::releasing;
        // Clearing the mark keeps a later pedal-up from releasing these voices again.
        voice.sustained = false;
    }
}

void InstrumentPlayer::fadeOut (Voice& voice, double seconds)
{
    // Example: 0.002 s at 44100 Hz rounds to 88 frames; a fade never drops below 1 frame.
    const double frames = std::clamp (std::round (seconds * sampleRate), 1.0, kMaxFadeFrames);
    // A fade already on its way that ends sooner keeps going as it is.
    if (voice.state != VoiceState::held && voice.fadeFramesLeft <= (uint32_t) frames)
        return;
    voice.fadeFramesLeft = (uint32_t) frames;
    // The fade starts from the current envelope level: at 0.5 over 100 frames each frame lowers it
    // by 0.005, so cutting short a fade in progress makes no jump.
    voice.envelopeStep = voice.envelope / (float) frames;
}

void InstrumentPlayer::renderVoice (Voice& voice, float* left, float* right, int numSamples, float gainScale)
{
    const int channels = voice.stereo ? 2 : 1;
    const float gain = voice.gain * gainScale;
    float decoded[2 * kDecodeFrames];

    for (int done = 0; done < numSamples && voice.state != VoiceState::free;)
    {
        // Each pass decodes at most kDecodeFrames and never past the wave's end, so the decoded
        // array can't overflow.
        const int chunk = (int) std::min<uint32_t> ((uint32_t) std::min (kDecodeFrames, numSamples - done), voice.framesLeft);
        voice.wave->FillBufferWithSampleData ((long) (chunk * channels), decoded, voice.bitPosition, voice.blockCounter,
                                              voice.sampleWidth, voice.samplesDelivered, voice.magnitudeMask,
                                              voice.signMask, voice.alignShift);
        float* l = left + done;
        float* r = right != nullptr ? right + done : nullptr;
        const float* in = decoded;
        // A stereo wave is interleaved left, right; an offset of 1 reads the right value, and 0
        // reuses the mono value.
        const int rightOffset = channels - 1; // a mono value goes to both sides

        if (voice.state == VoiceState::held)
        {
            // A held voice plays at its full layer gain with no envelope.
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
                // The level from the frames left, not by subtracting a step each frame: a sum
                // of thousands of float steps drifts, and the fade would end on a step.
                const float g = gain * voice.envelopeStep * (float)voice.fadeFramesLeft;
                l[i] += in[0] * g;
                if (r != nullptr)
                    r[i] += in[rightOffset] * g;
                // Stores the next frame's level so a later fadeOut starts where this one left off;
                // from envelope 1 over 88 frames, the first frame plays at 1 and the last at 1/88.
                voice.envelope = voice.envelopeStep * (float)(voice.fadeFramesLeft - 1);
                if (--voice.fadeFramesLeft == 0)
                {
                    voice.state = VoiceState::free;
                    break;
                }
            }
        }

        // The wave's end frees the voice even mid-fade; after a finished fade the count is also
        // lowered, but the voice is already free.
        voice.framesLeft -= (uint32_t) chunk;
        if (voice.framesLeft == 0)
            voice.state = VoiceState::free;
        done += chunk;
    }
}
