/*
 * Tests InstrumentPlayer end to end. Each test adds constant or random waves to a pool, builds
 * layers on an articulation, turns them into a program with PlayerProgram::fromArticulation and
 * renders blocks offline, with MIDI placed at chosen frame offsets. Exact output samples show
 * which layer or cell sounded, because each constant wave's level identifies it. Voice counts show
 * when voices have ended. The fixture prepares the player for kBlock frames at kRate before each
 * test, and a test must call play() after adding its layers.
 */
#include "PlayerFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace PlayerFixtures;

namespace
{
juce::MidiMessage on (int note, int velocity)
{
    return juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity);
}

juce::MidiMessage off (int note)
{
    return juce::MidiMessage::noteOff (1, note);
}

struct PlayerTest : public ::testing::Test
{
    void SetUp() override { player.prepareToPlay (kBlock, kRate); }

    // Builds a new program from the articulation's current layers and the pool, and hands it to
    // the player.
    void play() { player.setProgram (PlayerProgram::fromArticulation (articulation, pool)); }

    CWaveDataPool pool;
    CInstrumentArticulation articulation;
    InstrumentPlayer player;
};

/** Frame where a note starts in the tests: inside the first block, so offsets are tested too. */
constexpr int kOnset = 37;
} // namespace

TEST_F (PlayerTest, VelocityPicksTheLayerAtEachBoundary)
{
    // Layers bottom up at 0, 42, 84; each plays a constant level that names it, at volume 1.
    const float levels[] = { 0.125f, 0.25f, 0.5f };
    // Layer j starts at velocity 42 * j with volume 1 at both ends, so the output equals that
    // layer's constant level exactly.
    for (int j = 0; j < 3; ++j)
        addLayer (articulation, 42 * j, 1.0f, 1.0f, 0.05f, 0.05f, { addConstant (pool, levels[j], 4096) });
    play();

    // Velocity 0 is a note-off in MIDI: the program is asked directly for it.
    EXPECT_EQ (PlayerProgram::fromArticulation (articulation, pool)->layerForVelocity (0), 0);

    // Each pair straddles a boundary: 41 is the last velocity of layer 0, 42 the first of layer 1,
    // 83 the last of layer 1 and 84 the first of layer 2.
    const struct
    {
        int velocity;
        int layer;
    } cases[] = { { 1, 0 }, { 41, 0 }, { 42, 1 }, { 83, 1 }, { 84, 2 }, { 126, 2 }, { 127, 2 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("velocity " + std::to_string (c.velocity));
        const auto out = render (player, 1024, [&] (int start, juce::MidiBuffer& midi) {
            // The note starts at frame kOnset of the first block, and allSoundOff at the block
            // starting at 512 ends it so the next case starts from silence.
            if (start == 0)
                midi.addEvent (on (60, c.velocity), kOnset);
            if (start == 512)
                midi.addEvent (juce::MidiMessage::allSoundOff (1), 0);
        });
        EXPECT_EQ (out.getSample (0, kOnset - 1), 0.0f);
        EXPECT_EQ (out.getSample (0, kOnset), levels[c.layer]);
        // Channel 1 at frame 300 shows that the mono sample is played on both sides.
        EXPECT_EQ (out.getSample (1, 300), levels[c.layer]);
        render (player, 4096, {}); // the quick fade ends
        // ASSERT ends the loop at once, because a lingering voice would add to the next case's
        // levels.
        ASSERT_EQ (player.soundingVoiceCount(), 0);
    }
}

TEST_F (PlayerTest, RepeatedHitsTakeTheLayersFilledCellsInTurn)
{
    const float levels[] = { 0.125f, 0.25f, 0.375f };
    std::vector<uint32_t> cells;
    for (float level : levels)
        cells.push_back (addConstant (pool, level, 64));
    // The cells become 0.125, empty, 0.25 and 0.375. Skipping the empty one leaves three, so the
    // fourth hit wraps back to 0.125.
    cells.insert (cells.begin() + 1, kEmptyWaveIdx); // an empty cell is skipped
    addLayer (articulation, 0, 1.0f, 1.0f, 0.0f, 0.0f, cells);
    play();

    // Four hits, one per block; each sample is shorter than a block.
    const auto out = render (player, 4 * kBlock, [] (int, juce::MidiBuffer& midi) { midi.addEvent (on (36, 100), 0); });
    const float expected[] = { 0.125f, 0.25f, 0.375f, 0.125f };
    for (int hit = 0; hit < 4; ++hit)
    {
        SCOPED_TRACE ("hit " + std::to_string (hit));
        EXPECT_EQ (out.getSample (0, hit * kBlock + 10), expected[hit]);
        // Frame 100 of each block lies past the 64-frame sample, so anything non-zero there would
        // be a voice still sounding.
        EXPECT_EQ (out.getSample (0, hit * kBlock + 100), 0.0f); // the 64-frame sample ended
    }

    // A new program starts every layer at its first cell again.
    play();
    // The cell counter is expected to restart with the new program, even though the last hit took
    // the first cell.
    const auto again = render (player, kBlock, [] (int, juce::MidiBuffer& midi) { midi.addEvent (on (36, 100), 0); });
    EXPECT_EQ (again.getSample (0, 10), 0.125f);
}

TEST_F (PlayerTest, OutputIsTheDecodedSampleTimesTheInterpolatedVolume)
{
    juce::Random random (77);
    const int frames = 3000;
    // The Random is seeded, so every run renders the same waves, with mono values in -0.8 to 0.8.
    const uint32_t mono = addWave (pool, 1, frames, [&] (int, int) { return random.nextFloat() * 1.6f - 0.8f; });
    const uint32_t stereo = addWave (pool, 2, frames, [&] (int, int c) { return (random.nextFloat() - 0.5f) * (c + 1) * 0.6f; });
    addLayer (articulation, 0, 0.0f, 0.5f, 0.1f, 0.1f, { mono });
    // The top layer's cells play in turn, so the first hit in the loop below takes the mono cell
    // and the second takes the stereo one.
    addLayer (articulation, 64, 0.5f, 1.0f, 0.1f, 0.1f, { mono, stereo });
    player.setGain (0.75f); // the volume slider
    play();

    for (const auto& [cell, velocity] : { std::pair<uint32_t, int> { mono, 100 }, { stereo, 100 } })
    {
        SCOPED_TRACE (cell == mono ? "mono" : "stereo");
        const auto expected = decodeFrames (*pool.ReplyWaveData (cell));
        // Volume runs linearly over the layer's 64 to 127 span. Velocity 100 gives 0.5 + 0.5 * 36
        // / 63 ≈ 0.786, and the gain of 0.75 brings that to ≈ 0.589.
        const double volume = 0.5 + 0.5 * (velocity - 64) / (127.0 - 64.0);
        const auto out = render (player, frames + 1000, [&] (int start, juce::MidiBuffer& midi) {
            if (start == 0)
                midi.addEvent (on (60, velocity), kOnset);
        });
        int mismatches = 0;
        for (int c = 0; c < 2; ++c)
            for (int f = 0; f < frames + 1000 - kOnset; ++f)
            {
                // Past the sample's frames the voice must add nothing. The mono wave is expected
                // on both channels because decodeFrames copies it to both sides.
                const double want = f < frames ? expected[(size_t) c][(size_t) f] * volume * 0.75 : 0.0;
                if (std::abs (out.getSample (c, kOnset + f) - want) > 1e-6)
                    ++mismatches;
            }
        EXPECT_EQ (mismatches, 0);
        for (int f = 0; f < kOnset; ++f)
            ASSERT_EQ (out.getSample (0, f), 0.0f);
        // No note-off is sent: the voice has to end by itself once its sample runs out.
        EXPECT_EQ (player.soundingVoiceCount(), 0);
    }
}

TEST_F (PlayerTest, NoteOffFadesLinearlyToSilenceOverTheInterpolatedReleaseTime)
{
    addLayer (articulation, 0, 1.0f, 1.0f, 0.1f, 0.3f, { addConstant (pool, 0.5f, 2 * 44100) });
    play();

    const int velocity = 64;
    // With one layer the span is 0 to 127, so velocity 64 gives 0.1 + 0.2 * 64 / 127 ≈ 0.2008 s,
    // which lround turns into 8855 frames.
    const double releaseSeconds = 0.1 + 0.2 * velocity / 127.0;
    const int releaseFrames = (int) std::lround (releaseSeconds * kRate);
    // The note-off lands 11 frames into the fourth block, so an offset within a block is tested
    // too.
    const int noteOff = 3 * kBlock + 11;
    const auto out = render (player, noteOff + releaseFrames + 4 * kBlock, [&] (int start, juce::MidiBuffer& midi) {
        if (start == 0)
            midi.addEvent (on (50, velocity), 0);
        if (start == 3 * kBlock)
            midi.addEvent (off (50), 11);
    });

    EXPECT_EQ (out.getSample (0, noteOff - 1), 0.5f);
    int lastSounding = -1;
    for (int f = 0; f < out.getNumSamples(); ++f)
        if (out.getSample (0, f) != 0.0f || out.getSample (1, f) != 0.0f)
            lastSounding = f;
    // The last non-zero frame may fall up to one block either side of the computed end.
    EXPECT_GE (lastSounding, noteOff + releaseFrames - kBlock);
    EXPECT_LE (lastSounding, noteOff + releaseFrames + kBlock);
    // Half way through, the fade stands at half the level.
    EXPECT_NEAR (out.getSample (0, noteOff + releaseFrames / 2), 0.25f, 1e-3);
    // The fade must fall strictly at every frame from just after the note-off until the last
    // sound.
    for (int f = noteOff + 1; f <= lastSounding; ++f)
        ASSERT_LT (out.getSample (0, f), out.getSample (0, f - 1)) << "frame " << f;
    EXPECT_EQ (player.soundingVoiceCount(), 0);
}

TEST_F (PlayerTest, SixtyFiveHeldNotesKeepSixtyFourVoicesAndTheStolenOneFadesWithoutAClick)
{
    // Full-scale constant samples: every voice adds exactly 1.0, so what the stolen voice adds
    // is the output minus the others, and any step in it shows.
    addLayer (articulation, 0, 1.0f, 1.0f, 1.0f, 1.0f, { addConstant (pool, 1.0f, 44100) });
    play();

    // All 65 onsets, frames 0 to 64, fall in the first block.
    const int lastOnset = 64; // note k starts at frame k
    const int frames = 8 * kBlock;
    const auto out = render (player, frames, [&] (int start, juce::MidiBuffer& midi) {
        if (start == 0)
            for (int k = 0; k <= lastOnset; ++k)
                midi.addEvent (on (k, 127), k);
    });
    // 65 notes start, but the voice count stays at the cap, and the subtraction of 64.0 below
    // relies on that cap.
    EXPECT_EQ (player.activeVoiceCount(), InstrumentPlayer::kMaxVoices);
    EXPECT_EQ (player.soundingVoiceCount(), InstrumentPlayer::kMaxVoices);
    EXPECT_EQ (player.notesStarted(), 65);

    // From the 65th onset on, 64 voices add 64.0; the rest is the stolen voice.
    float previous = 1.0f;
    // previous starts at 1.0 because the stolen voice adds full level until it starts fading.
    float largestStep = 0.0f;
    for (int f = lastOnset; f < frames; ++f)
    {
        const float stolen = out.getSample (0, f) - 64.0f;
        largestStep = std::max (largestStep, std::abs (stolen - previous));
        previous = stolen;
    }
    EXPECT_LT (largestStep, 0.001f) << "a step above -60 dBFS";
    // For a linear fade of N frames each step is 1 / N. Steps between 0.0005 and 0.001 therefore
    // mean a fade lasting more than 1000 and fewer than 2000 frames.
    EXPECT_GT (largestStep, 0.0005f) << "the stolen voice should fade within the steal time";
    // At the end only the kept voices sound: the stolen voice has fully faded.
    EXPECT_EQ (out.getSample (0, frames - 1), 64.0f);
    EXPECT_EQ (out.getSample (1, frames - 1), 64.0f);
}

TEST_F (PlayerTest, ANewProgramPlaysFromTheNextBlockAndStopAllVoicesSilencesAndForgets)
{
    addLayer (articulation, 0, 1.0f, 1.0f, 0.5f, 0.5f, { addConstant (pool, 0.25f, 44100) });
    play();
    CInstrumentArticulation louder;
    // Cell index 0 is the 0.25 wave, as the expected 0.5 shows, and here it plays at volume 2.
    addLayer (louder, 0, 2.0f, 2.0f, 0.5f, 0.5f, { 0 });

    // Two programs set before a block: the newer one plays.
    player.setProgram (PlayerProgram::fromArticulation (articulation, pool));
    // The second setProgram replaces the first before any block runs, so only the louder program
    // is heard.
    player.setProgram (PlayerProgram::fromArticulation (louder, pool));
    auto out = render (player, kBlock, [] (int, juce::MidiBuffer& midi) { midi.addEvent (on (40, 90), 0); });
    EXPECT_EQ (out.getSample (0, 100), 0.5f);

    // As the message below says, stopAllVoices also drops the program, so notes stay silent until
    // play() sets one again.
    player.stopAllVoices();
    EXPECT_EQ (player.soundingVoiceCount(), 0);
    out = render (player, kBlock, [] (int, juce::MidiBuffer& midi) { midi.addEvent (on (41, 90), 0); });
    EXPECT_EQ (out.getMagnitude (0, kBlock), 0.0f) << "no program after stopAllVoices";

    // A null program also leaves notes silent, without crashing.
    player.setProgram (nullptr);
    out = render (player, kBlock, [] (int, juce::MidiBuffer& midi) { midi.addEvent (on (41, 90), 0); });
    EXPECT_EQ (out.getMagnitude (0, kBlock), 0.0f);

    play();
    out = render (player, kBlock, [] (int, juce::MidiBuffer& midi) { midi.addEvent (on (41, 90), 0); });
    EXPECT_EQ (out.getSample (0, 100), 0.25f);
}

TEST_F (PlayerTest, KeyboardNotesAndALayerWithoutSamples)
{
    addLayer (articulation, 0, 1.0f, 1.0f, 0.1f, 0.1f, { kEmptyWaveIdx });
    addLayer (articulation, 64, 1.0f, 1.0f, 0.1f, 0.1f, { addConstant (pool, 0.5f, 44100) });
    play();

    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::AudioSourceChannelInfo info (&buffer, 0, kBlock);
    player.getKeyboardState().noteOn (1, 60, 0.3f); // velocity 38: the empty layer
    // Here notes come from the keyboard state instead of a MidiBuffer.
    player.getNextAudioBlock (info);
    EXPECT_EQ (buffer.getMagnitude (0, kBlock), 0.0f);
    // A layer with no cells starts no note at all, so notesStarted stays 0.
    EXPECT_EQ (player.notesStarted(), 0);

    player.getKeyboardState().noteOn (1, 62, 1.0f);
    player.getNextAudioBlock (info);
    // Velocity 127 picks the upper layer, whose volume of 1 leaves the constant 0.5 unchanged.
    EXPECT_EQ (buffer.getSample (0, 10), 0.5f);
    EXPECT_EQ (player.notesStarted(), 1);
}
