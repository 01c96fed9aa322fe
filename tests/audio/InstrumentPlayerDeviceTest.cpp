// The instrument player end to end: the real JACK dummy device at 44100 Hz, notes entering
// where a MIDI input's messages enter (a MidiMessageCollector), the output captured as it
// leaves for the device.
#include "AudioTestSupport.h"
#include "InstArticulation.h"
#include "PlayerDeviceRig.h"
#include "WaveDataPool.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int kCapacity = 30 * 44100;
constexpr int kSampleFrames = 1500;
constexpr int kBlock = 256; // the dummy server's period

/** A mono wave of noise that is never 0, so its first frame marks the onset. */
uint32_t addNoise (CWaveDataPool& pool, int seed, int frames)
{
    juce::Random random (seed);
    auto* wave = new CWaveData();
    wave->floatData = new float[(size_t) frames];
    for (int f = 0; f < frames; ++f)
        wave->floatData[f] = (random.nextBool() ? 1.0f : -1.0f) * (0.05f + 0.8f * random.nextFloat());
    wave->samplesCount = (uint32_t) frames;
    wave->framesCount = (uint32_t) frames;
    wave->channelsCount = 1;
    wave->stereo = false;
    wave->sampleRate = 44100;
    wave->compressFloatData();
    return (uint32_t) pool.AddWaveData (wave);
}

/** A mono wave holding one level throughout. */
uint32_t addConstant (CWaveDataPool& pool, float level, int frames)
{
    auto* wave = new CWaveData();
    wave->floatData = new float[(size_t) frames];
    std::fill (wave->floatData, wave->floatData + frames, level);
    wave->samplesCount = (uint32_t) frames;
    wave->framesCount = (uint32_t) frames;
    wave->channelsCount = 1;
    wave->sampleRate = 44100;
    wave->compressFloatData();
    return (uint32_t) pool.AddWaveData (wave);
}

std::vector<float> decoded (const CWaveData& wave)
{
    std::vector<float> values (wave.ReplySamplesCount());
    wave.decodeToBuffer (values.data());
    return values;
}

class InstrumentPlayerDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (rig.open()) << "no JACK device: the JACK dummy server \"" << AudioTest::server44100()
                                 << "\" must run (scripts/run-tests.sh starts it)";
        ASSERT_EQ (rig.manager.getCurrentAudioDevice()->getCurrentSampleRate(), 44100.0);
        // The collector drops notes stamped long before a block it is asked for: play only
        // once the device delivers blocks.
        ASSERT_TRUE (PlayerDeviceRig::waitFor ([this] { return rig.frames() >= 4 * kBlock; }));
    }

    void TearDown() override
    {
        // The device stops before the samples go.
        const juce::ScopedLock sl (rig.manager.getAudioCallbackLock());
        rig.player.stopAllVoices();
    }

    /** Sends `messages` now and waits until the sound they start has begun and `framesAfter`
        frames more have been recorded; returns the onset frame, or -1. */
    int playAndRecord (const std::vector<juce::MidiMessage>& messages, int framesAfter)
    {
        const int mark = rig.frames();
        for (const auto& message : messages)
            rig.send (message);
        int onset = -1;
        const bool done = PlayerDeviceRig::waitFor ([&] {
            if (onset < 0)
                onset = rig.firstSoundingFrame (mark);
            return onset >= 0 && rig.frames() >= onset + framesAfter;
        });
        return done ? onset : -1;
    }

    AudioTest::ScopedAudioHome home;
    CWaveDataPool pool;
    CInstrumentArticulation articulation;
    PlayerDeviceRig rig { kCapacity };
};
} // namespace

TEST_F (InstrumentPlayerDevice, VelocityLayerVolumeAndRoundRobinReachTheDeviceExactly)
{
    // Three layers bottom up at 0, 42, 84; the top layer has three cells. Volumes as the volume
    // law makes them: gain x velocity / 127 at both ends of each layer.
    const uint32_t a = addNoise (pool, 1, kSampleFrames), b = addNoise (pool, 2, kSampleFrames);
    const uint32_t c0 = addNoise (pool, 3, kSampleFrames), c1 = addNoise (pool, 4, kSampleFrames),
                   c2 = addNoise (pool, 5, kSampleFrames);
    const float gains[] = { 1.6f, 1.2f, 1.0f };
    const int velocities[] = { 0, 42, 84, 127 };
    const std::vector<uint32_t> cells[] = { { a }, { b }, { c0, kEmptyWaveIdx, c1, c2 } };
    for (int j = 0; j < 3; ++j)
    {
        articulation.SetLayerVelocity ((unsigned long) j, velocities[j]);
        articulation.SetLayerMinVolume ((unsigned long) j, gains[j] * (float) velocities[j] / 127.0f);
        articulation.SetLayerMaxVolume ((unsigned long) j, gains[j] * (float) velocities[j + 1] / 127.0f);
        for (size_t k = 0; k < cells[j].size(); ++k)
            articulation.layers[(size_t) j].AddWaveIdx (cells[j][k], (unsigned long) k, 0);
    }
    const float slider = 0.8f;
    rig.player.setGain (slider);
    rig.player.setProgram (PlayerProgram::fromArticulation (articulation, pool));

    // Velocity 0 is a note-off in MIDI; 1 is the softest note a device sends.
    const struct
    {
        int velocity;
        int layer;
        uint32_t cell;
    } hits[] = { { 1, 0, a }, { 41, 0, a }, { 42, 1, b }, { 83, 1, b },
                 { 84, 2, c0 }, { 127, 2, c1 }, { 100, 2, c2 }, { 126, 2, c0 } };
    for (const auto& hit : hits)
    {
        SCOPED_TRACE ("velocity " + std::to_string (hit.velocity));
        const int onset = playAndRecord ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) hit.velocity) },
                                         kSampleFrames + kBlock);
        ASSERT_GE (onset, 0) << "the note did not sound";

        const int low = velocities[hit.layer], high = velocities[hit.layer + 1];
        const auto& layer = articulation.layers[(size_t) hit.layer];
        const double volume = layer.minVolume + (layer.maxVolume - layer.minVolume) * (double) (hit.velocity - low) / (high - low);
        const auto expected = decoded (*pool.ReplyWaveData (hit.cell));
        int mismatches = 0;
        for (int f = 0; f < kSampleFrames; ++f)
        {
            const double want = expected[(size_t) f] * volume * slider;
            if (std::abs (rig.left[(size_t) (onset + f)] - want) > 1e-6 || std::abs (rig.right[(size_t) (onset + f)] - want) > 1e-6)
                ++mismatches;
        }
        EXPECT_EQ (mismatches, 0);
        EXPECT_LT (rig.firstSoundingFrame (onset + kSampleFrames), 0) << "sound after the sample's end";
        rig.send (juce::MidiMessage::noteOff (1, 60));
    }
}

TEST_F (InstrumentPlayerDevice, NoteOffDecaysToSilenceInTheInterpolatedReleaseTime)
{
    articulation.SetLayerVelocity (0, 0);
    articulation.SetLayerMinVolume (0, 1.0f);
    articulation.SetLayerMaxVolume (0, 1.0f);
    articulation.SetMinReleaseTimeForLayer (0, 0.1f);
    articulation.SetMaxReleaseTimeForLayer (0, 0.4f);
    articulation.layers[0].AddWaveIdx (addConstant (pool, 0.5f, 5 * 44100), 0, 0);
    rig.player.setProgram (PlayerProgram::fromArticulation (articulation, pool));

    const int velocity = 90;
    const int releaseFrames = (int) std::lround ((0.1 + 0.3 * velocity / 127.0) * 44100.0);
    const int onset = playAndRecord ({ juce::MidiMessage::noteOn (1, 64, (juce::uint8) velocity) }, 4 * kBlock);
    ASSERT_GE (onset, 0);
    const int mark = rig.frames();
    rig.send (juce::MidiMessage::noteOff (1, 64));
    ASSERT_TRUE (PlayerDeviceRig::waitFor ([&] { return rig.frames() >= mark + releaseFrames + 8 * kBlock; }));

    // The fade starts where the level first drops below the held 0.5 and ends in silence.
    int fadeStart = -1, silentFrom = -1;
    for (int f = mark; f < rig.frames() && silentFrom < 0; ++f)
    {
        if (fadeStart < 0 && rig.left[(size_t) f] < 0.5f)
            fadeStart = f;
        if (fadeStart >= 0 && rig.left[(size_t) f] == 0.0f)
            silentFrom = f;
    }
    ASSERT_GE (fadeStart, 0);
    ASSERT_GE (silentFrom, 0);
    EXPECT_NEAR (silentFrom - fadeStart, releaseFrames, kBlock);
    EXPECT_LT (rig.firstSoundingFrame (silentFrom), 0);
}

TEST_F (InstrumentPlayerDevice, SixtyFiveHeldNotesKeepSixtyFourVoicesWithoutAClick)
{
    articulation.SetLayerVelocity (0, 0);
    articulation.SetLayerMinVolume (0, 1.0f);
    articulation.SetLayerMaxVolume (0, 1.0f);
    articulation.SetMinReleaseTimeForLayer (0, 0.5f);
    articulation.SetMaxReleaseTimeForLayer (0, 0.5f);
    // Full scale, so every voice adds exactly 1.0 and what the stolen voice adds is the rest.
    articulation.layers[0].AddWaveIdx (addConstant (pool, 1.0f, 3 * 44100), 0, 0);
    rig.player.setProgram (PlayerProgram::fromArticulation (articulation, pool));

    std::vector<juce::MidiMessage> notes;
    for (int k = 0; k < 65; ++k)
        notes.push_back (juce::MidiMessage::noteOn (1, k, (juce::uint8) 127));
    const int fadeFrames = (int) std::lround (InstrumentPlayer::kStealFadeSeconds * 44100.0);
    const int onset = playAndRecord (notes, 0);
    ASSERT_GE (onset, 0);
    ASSERT_TRUE (PlayerDeviceRig::waitFor ([&] { return rig.frames() >= onset + fadeFrames + 8 * kBlock; }));

    int stealAt = -1;
    for (int f = onset; f < rig.frames() && stealAt < 0; ++f)
        if (rig.left[(size_t) f] > 64.5f)
            stealAt = f;
    ASSERT_GE (stealAt, 0) << "the 65th note never sounded";
    float previous = 1.0f, largestStep = 0.0f;
    for (int f = stealAt; f < stealAt + fadeFrames + 4 * kBlock; ++f)
    {
        const float stolen = rig.left[(size_t) f] - 64.0f;
        largestStep = std::max (largestStep, std::abs (stolen - previous));
        previous = stolen;
    }
    EXPECT_LT (largestStep, 0.001f) << "a step above -60 dBFS at the stolen voice";
    EXPECT_EQ (rig.left[(size_t) (stealAt + fadeFrames + 4 * kBlock)], 64.0f);
    EXPECT_EQ (rig.player.activeVoiceCount(), InstrumentPlayer::kMaxVoices);
    EXPECT_EQ (rig.player.soundingVoiceCount(), InstrumentPlayer::kMaxVoices);
}
