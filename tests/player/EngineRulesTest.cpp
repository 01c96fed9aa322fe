// The engine's rules beyond one articulation's layers: the pedal, the channel-mode messages,
// retriggered notes, stealing, kit mode, and events placed at their frame whatever the blocks.
#include "InstrumentData.h"
#include "MidiFileEvents.h"
#include "OfflineRender.h"
#include "PlayerFixtures.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace PlayerFixtures;

namespace
{
// Samples from constantKit last 2 * kFrames frames, longer than any render in these tests.
constexpr int kFrames = 44100;

// All the helpers use channel 1. The pedal is controller 64, with 127 for down and 0 for up.
juce::MidiMessage on (int note, int velocity = 100)
{
    return juce::MidiMessage::noteOn (1, note, (juce::uint8)velocity);
}

juce::MidiMessage off (int note)
{
    return juce::MidiMessage::noteOff (1, note);
}

juce::MidiMessage pedal (bool down)
{
    return juce::MidiMessage::controllerEvent (1, 64, down ? 127 : 0);
}

int framesOf (double seconds)
{
    // The seconds are rounded to the nearest frame, so every expected fade length is a whole frame
    // count.
    return (int)std::lround (seconds * kRate);
}

/** An instrument held in memory: articulation i plays one long constant-level mono sample. */
std::shared_ptr<CInstrument> constantKit (const std::vector<float>& levels, float releaseSeconds)
{
    auto instrument = std::make_shared<CInstrument> ((unsigned int)kRate);
    for (float level : levels)
    {
        instrument->articulations.emplace_back();
        addLayer (instrument->articulations.back(), 0, 1.0f, 1.0f, releaseSeconds, releaseSeconds,
                  {addConstant (instrument->wavePool, level, 2 * kFrames)});
    }
    return instrument;
}

/** Renders `events` (frame positions) in blocks of `block` frames for `frames` frames. */
juce::AudioBuffer<float> renderEvents (InstrumentPlayer& player, const juce::MidiBuffer& events, int frames,
                                       int block = kBlock)
{
    // The output starts cleared. Each block gets the events in [start, start + n), shifted by
    // -start so their positions are relative to the block, and is rendered at offset start. The
    // last block is shorter when frames is not a multiple of the block size.
    juce::AudioBuffer<float> out (2, frames);
    out.clear();
    juce::MidiBuffer slice;
    for (int start = 0; start < frames; start += block)
    {
        const int n = std::min (block, frames - start);
        slice.clear();
        slice.addEvents (events, start, n, -start);
        player.renderNextBlock (out, start, n, slice);
    }
    return out;
}

/** The largest change from one frame to the next over [from, to). */
float largestStep (const juce::AudioBuffer<float>& out, int from, int to)
{
    // This is measured on channel 0 only. The tests compare it against level / fade frames, plus 1
    // %, to show that a fade ramps with no jump larger than one linear step.
    float largest = 0.0f;
    for (int f = from + 1; f < to; ++f)
        largest = std::max (largest, std::abs (out.getSample (0, f) - out.getSample (0, f - 1)));
    return largest;
}

struct EngineTest : public ::testing::Test
{
    // Voices are stopped before the instrument is swapped and the player is prepared again. An
    // articulation of -1 selects kit mode, while a number plays that articulation on every key.
    void play (const std::vector<float>& levels, int articulation, float releaseSeconds = 0.1f)
    {
        player.stopAllVoices();
        instrument = constantKit (levels, releaseSeconds);
        player.prepareToPlay (kBlock, kRate);
        player.setInstrument (instrument, articulation);
    }

    std::shared_ptr<CInstrument> instrument;
    InstrumentPlayer player{3};
};
} // namespace

// In kit mode, notes 36 to 38 play articulations 0 to 2, and 35 and 39 are silent. Articulation 1
// plays 0.25 on notes 0, 60 and 127. Articulation 3 does not exist among the three, so it is
// silent. The note is silent at frame 9, reaches its full level at frame 10 with no ramp, and
// still sounds on channel 1 at the last frame.
TEST_F (EngineTest, KitModePlaysArticulationIOnKey36PlusIAndANumberPlaysOneOnEveryKey)
{
    const std::vector<float> levels{0.125f, 0.25f, 0.5f};
    const struct
    {
        int articulation;
        int note;
        float level;
    } cases[] = {
        {-1, 36, 0.125f}, {-1, 37, 0.25f}, {-1, 38, 0.5f},  {-1, 35, 0.0f}, {-1, 39, 0.0f},
        {1, 0, 0.25f},    {1, 60, 0.25f},  {1, 127, 0.25f}, {2, 36, 0.5f},  {3, 60, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("articulation " + std::to_string (c.articulation) + ", note " + std::to_string (c.note));
        play (levels, c.articulation);
        juce::MidiBuffer events;
        events.addEvent (on (c.note), 10);
        const auto out = renderEvents (player, events, 2 * kBlock);
        EXPECT_EQ (out.getSample (0, 9), 0.0f);
        EXPECT_EQ (out.getSample (0, 10), c.level);
        EXPECT_EQ (out.getSample (1, 2 * kBlock - 1), c.level);
    }
}

// With the pedal down, note 60 still sounds at 0.5 two fades after its note-off at 1000. At
// pedal-up (5000), it ramps to 0.25 halfway through the 0.01 s fade and to 0 at its end. Note 72,
// struck at 6000 and released at 7000, sounds until 6999 and is silent one fade later.
TEST_F (EngineTest, SustainPedalHoldsReleasedNotesUntilItGoesUp)
{
    const float release = 0.01f;
    play ({0.5f}, 0, release);
    const int noteOff = 1000, pedalUp = 5000, fade = framesOf (release);

    juce::MidiBuffer events;
    events.addEvent (pedal (true), 0);
    events.addEvent (on (60), 10);
    events.addEvent (off (60), noteOff);
    events.addEvent (pedal (false), pedalUp);
    // A note struck and released after the pedal went up fades at once.
    events.addEvent (on (72), pedalUp + 1000);
    events.addEvent (off (72), pedalUp + 2000);
    const auto out = renderEvents (player, events, 10000);

    EXPECT_EQ (out.getSample (0, noteOff + 2 * fade), 0.5f) << "the pedal let the note go";
    EXPECT_EQ (out.getSample (0, pedalUp - 1), 0.5f);
    EXPECT_NEAR (out.getSample (0, pedalUp + fade / 2), 0.25f, 0.5f / fade);
    EXPECT_EQ (out.getSample (0, pedalUp + fade), 0.0f);
    EXPECT_EQ (out.getSample (0, pedalUp + 1999), 0.5f);
    EXPECT_EQ (out.getSample (0, pedalUp + 2000 + fade), 0.0f);
    // The range starts at frame 20, after the onset at 10, so the only changes allowed are fade
    // steps of 0.5 / fade.
    EXPECT_LE (largestStep (out, 20, pedalUp + 900), 0.5f / fade * 1.01f);
}

// Controllers 120 and 123 are the MIDI channel-mode messages All Sound Off and All Notes Off. With
// the pedal down, two notes sum to 1.0. Controller 120 fades them over kStealFadeSeconds, while
// 123 releases them over the 0.2 s release. Either way they pass 0.5 halfway and reach 0, leaving
// no voice sounding.
TEST_F (EngineTest, AllSoundOffFadesQuicklyAndAllNotesOffReleasesEvenUnderThePedal)
{
    const float release = 0.2f;
    const struct
    {
        int controller;
        int fadeFrames;
    } cases[] = {{120, framesOf (InstrumentPlayer::kStealFadeSeconds)}, {123, framesOf (release)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("controller " + std::to_string (c.controller));
        play ({0.5f}, 0, release);
        const int at = 700;
        juce::MidiBuffer events;
        events.addEvent (pedal (true), 0);
        events.addEvent (on (60), 10);
        events.addEvent (on (64), 10);
        events.addEvent (juce::MidiMessage::controllerEvent (1, c.controller, 0), at);
        const auto out = renderEvents (player, events, at + c.fadeFrames + 2 * kBlock);

        EXPECT_EQ (out.getSample (0, at - 1), 1.0f);
        EXPECT_NEAR (out.getSample (0, at + c.fadeFrames / 2), 0.5f, 2.0f / c.fadeFrames);
        EXPECT_EQ (out.getSample (0, at + c.fadeFrames), 0.0f);
        EXPECT_LE (largestStep (out, at - 1, at + c.fadeFrames + 1), 1.0f / c.fadeFrames * 1.01f);
        EXPECT_EQ (player.soundingVoiceCount(), 0);
    }
}

TEST_F (EngineTest, ANoteStruckAgainFadesItsOldVoiceInsteadOfCuttingIt)
{
    play ({0.25f}, 0, 1.0f);
    const int again = 3000, fade = framesOf (InstrumentPlayer::kRetriggerFadeSeconds);
    juce::MidiBuffer events;
    events.addEvent (on (60), 10);
    events.addEvent (on (60), again);
    const auto out = renderEvents (player, events, again + fade + kBlock);

    // At the second stroke both sound: the new voice's onset, the old one still at its level.
    EXPECT_EQ (out.getSample (0, again), 0.5f);
    // The old voice fades from 0.25 over kRetriggerFadeSeconds while the new one holds 0.25. That
    // gives 0.5, then 0.375 halfway, then 0.25, with one voice left.
    EXPECT_NEAR (out.getSample (0, again + fade / 2), 0.375f, 0.25f / fade);
    EXPECT_EQ (out.getSample (0, again + fade), 0.25f);
    EXPECT_LE (largestStep (out, again, again + fade + 10), 0.25f / fade * 1.01f);
    EXPECT_EQ (player.activeVoiceCount(), 1);
    EXPECT_EQ (player.soundingVoiceCount(), 1);
}

TEST_F (EngineTest, StealingTakesAReleasedVoiceFirstThenTheOldestWithAShortFade)
{
    // Five kit pieces whose levels are powers of two: the output's sum names who sounds.
    play ({1.0f / 32, 2.0f / 32, 4.0f / 32, 8.0f / 32, 16.0f / 32}, -1, 1.0f);
    const int fade = framesOf (InstrumentPlayer::kStealFadeSeconds);
    const int fourth = 1000, fifth = fourth + 2 * fade;
    juce::MidiBuffer events;
    events.addEvent (on (36), 0);
    events.addEvent (on (37), 1);
    events.addEvent (on (38), 2);
    events.addEvent (off (37), 500); // 37 is released, still in its one-second fade
    events.addEvent (on (39), fourth);
    events.addEvent (on (40), fifth);
    const auto out = renderEvents (player, events, fifth + fade + kBlock);

    const float before = out.getSample (0, fourth - 1);
    EXPECT_GT (before, 6.0f / 32); // 37 still sounding
    EXPECT_EQ (out.getSample (0, fourth + fade), 13.0f / 32) << "the released voice was not the one stolen";
    EXPECT_EQ (out.getSample (0, fifth + fade), 28.0f / 32) << "the oldest held voice was not the one stolen";
    EXPECT_LE (largestStep (out, fourth + 1, fifth), 2.0f / 32 / fade * 1.01f);
    EXPECT_LE (largestStep (out, fifth + 1, fifth + fade + kBlock), 1.0f / 32 / fade * 1.01f);
    EXPECT_EQ (player.activeVoiceCount(), 3);
}

TEST_F (EngineTest, EventsLandOnTheirFrameWhateverTheBlockSizeAndSystemExclusiveIsPassedOver)
{
    play ({0.125f, 0.25f, 0.5f}, -1, 0.01f);
    juce::MidiBuffer events;
    // A 70000-byte system exclusive message at frame 3 must be passed over without changing the
    // output.
    std::vector<juce::uint8> sysex (70000, 0x11);
    events.addEvent (juce::MidiMessage::createSysExMessage (sysex.data(), (int)sysex.size()), 3);
    for (int k = 0; k < 40; ++k)
    {
        // Note k goes on at 97k + 5 on key 36 + k % 3, with velocity 20 + 3k. The next key is
        // released 45 frames later, so the notes overlap and cross the pedal.
        events.addEvent (on (36 + k % 3, 20 + 3 * k), 97 * k + 5);
        events.addEvent (off (36 + (k + 1) % 3), 97 * k + 50);
    }
    events.addEvent (pedal (true), 1200);
    events.addEvent (pedal (false), 2500);

    // A 512-frame render is the reference. Each block size from 1 to 300, after a fresh play(),
    // must match it on both channels frame for frame.
    const auto reference = OfflineRender::render (player, events, 512);
    ASSERT_GT (reference.getNumSamples(), events.getLastEventTime());
    for (int block : {1, 7, 64, 300})
    {
        SCOPED_TRACE ("block " + std::to_string (block));
        play ({0.125f, 0.25f, 0.5f}, -1, 0.01f);
        const auto out = OfflineRender::render (player, events, block);
        ASSERT_EQ (out.getNumSamples(), reference.getNumSamples());
        for (int c = 0; c < 2; ++c)
            for (int f = 0; f < out.getNumSamples(); ++f)
                ASSERT_EQ (out.getSample (c, f), reference.getSample (c, f)) << "frame " << f;
    }
    // The render ends with the last voice: its last frame still sounds.
    EXPECT_NE (reference.getSample (0, reference.getNumSamples() - 1), 0.0f);
}

// Tempo 250000 µs per quarter at 960 ticks per quarter, at 48000 Hz, makes a quarter 12000 frames
// long. Ticks 480, 960 and 1920 from the two tracks therefore land at 6000, 12000 and 24000. Byte
// 1 is the note or controller number, and the tempo meta event must not appear.
TEST (MidiFileEvents, EveryTrackMergedAtItsFrameWithTheFilesOwnNoteOffs)
{
    juce::MidiMessageSequence first, second;
    first.addEvent (juce::MidiMessage::tempoMetaEvent (250000), 0); // 240 bpm: a beat lasts 0.25 s
    first.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8)90), 960);
    second.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8)70), 480);
    second.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 1920);
    juce::MidiFile file;
    file.setTicksPerQuarterNote (960);
    file.addTrack (first);
    file.addTrack (second);
    juce::MemoryOutputStream bytes;
    ASSERT_TRUE (file.writeTo (bytes));

    juce::MemoryInputStream in (bytes.getData(), bytes.getDataSize(), false);
    juce::MidiBuffer events;
    std::string problem;
    ASSERT_TRUE (MidiFileEvents::read (in, 48000.0, events, problem)) << problem;
    std::vector<std::pair<int, int>> seen; // frame, first data byte
    for (const auto m : events)
        seen.emplace_back (m.samplePosition, m.getMessage().getRawData()[1]);
    const std::vector<std::pair<int, int>> expected{{6000, 40}, {12000, 36}, {24000, 64}};
    EXPECT_EQ (seen, expected) << "no invented note-offs, no meta events, every event at its frame";

    // Eight bytes that are not a MIDI file must make read return false.
    juce::MemoryInputStream notMidi ("RIFF....", 8, false);
    EXPECT_FALSE (MidiFileEvents::read (notMidi, 48000.0, events, problem));
}
