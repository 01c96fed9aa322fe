// Built and run under ThreadSanitizer as well (scripts/run-tests.sh): the player's voices read
// pool samples on the audio thread while the message thread hands it new programs, stops it,
// empties the pool and reopens the device at another rate, and a MIDI thread keeps playing.
#include "AudioTestSupport.h"
#include "WaveConverter.h"
#include "InstArticulation.h"
#include "PlayerDeviceRig.h"
#include "WaveDataPool.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
constexpr int kRounds = 9;
/** Long enough that voices are still sounding when the pool changes under them. */
constexpr int kSampleFrames = 44100;

void addSamples (CWaveDataPool& pool, unsigned int rate, juce::Random& random)
{
    for (int k = 0; k < 3; ++k)
    {
        auto* wave = new CWaveData();
        const int channels = 1 + k % 2;
        const size_t count = (size_t) kSampleFrames * (size_t) channels;
        wave->floatData = new float[count];
        for (size_t i = 0; i < count; ++i)
            wave->floatData[i] = random.nextFloat() - 0.5f;
        wave->samplesCount = (uint32_t) count;
        wave->framesCount = kSampleFrames;
        wave->channelsCount = channels;
        wave->stereo = channels == 2;
        wave->sampleRate = 44100;
        wave->compressFloatData();
        if (rate != 44100)
            CWaveConverter::ResampleData (*wave, 44100, rate);
        pool.AddWaveData (wave);
    }
}

/** What the editor's model holds after a cell edit: two layers over the pool's samples. */
std::shared_ptr<const PlayerProgram> programOver (const CWaveDataPool& pool, int edit)
{
    CInstrumentArticulation articulation;
    articulation.SetLayerVelocity (0, 0);
    articulation.SetLayerVelocity (1, 40 + edit % 50);
    for (unsigned long j = 0; j < 2; ++j)
    {
        articulation.SetLayerMinVolume (j, 0.2f);
        articulation.SetLayerMaxVolume (j, 0.4f);
        articulation.SetMinReleaseTimeForLayer (j, 0.01f);
        articulation.SetMaxReleaseTimeForLayer (j, 0.05f);
        for (unsigned long k = 0; k < pool.wavesCount; ++k)
            articulation.layers[j].AddWaveIdx ((k + (unsigned long) edit + j) % pool.wavesCount, k, 0);
    }
    return PlayerProgram::fromArticulation (articulation, pool);
}
} // namespace

TEST (PlayerSafety, ThePoolIsEmptiedAndTheRateChangedWhileTheInstrumentPlays)
{
    AudioTest::ScopedAudioHome home;
    CWaveDataPool pool;
    PlayerDeviceRig rig (1);
    ASSERT_TRUE (rig.open()) << "the JACK dummy server \"" << AudioTest::server44100() << "\" must run";
    auto& player = rig.player;

    // A MIDI input device playing all along.
    std::atomic<bool> playing { true };
    std::thread midiThread ([&] {
        juce::Random random (9);
        for (int note = 0; playing.load(); note = (note + 7) % 128)
        {
            rig.send (juce::MidiMessage::noteOn (1, note, (juce::uint8) (1 + random.nextInt (127))));
            if (random.nextBool())
                rig.send (juce::MidiMessage::noteOff (1, (note + 64) % 128));
            juce::Thread::sleep (1);
        }
    });

    auto framesFromNow = [&] (int frames) {
        const auto target = player.framesRendered() + frames;
        return PlayerDeviceRig::waitFor ([&] { return player.framesRendered() >= target; });
    };

    juce::Random random (20240612);
    unsigned int rate = 44100;
    for (int round = 0; round < kRounds; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));
        addSamples (pool, rate, random);

        // Cell edits: a new program while the old one's voices play on.
        const auto started = player.notesStarted();
        for (int edit = 0; edit < 6; ++edit)
        {
            player.setProgram (programOver (pool, round * 6 + edit));
            player.getKeyboardState().noteOn (1, 60 + edit, 0.8f);
            ASSERT_TRUE (framesFromNow (256 + random.nextInt (1024))) << "the device stopped playing";
            player.getKeyboardState().noteOff (1, 60 + edit, 0.0f);
        }
        EXPECT_GT (player.notesStarted(), started);
        EXPECT_GT (player.soundingVoiceCount(), 0) << "nothing was playing when the pool changed";

        if (round % 3 == 2)
        {
            // A change of device rate: the device closes, the samples are converted, it reopens.
            const juce::String server = rate == 44100 ? AudioTest::server48000() : AudioTest::server44100();
            {
                const juce::ScopedLock sl (rig.manager.getAudioCallbackLock());
                player.stopAllVoices();
            }
            const unsigned int newRate = rate == 44100 ? 48000 : 44100;
            ASSERT_TRUE (AudioTest::reopenJackDeviceOn (rig.manager, server)) << "no JACK server \"" << server << "\"";
            ASSERT_EQ (rig.manager.getCurrentAudioDevice()->getCurrentSampleRate(), (double) newRate);
            for (auto* wave : pool.items)
                CWaveConverter::ResampleData (*wave, rate, newRate);
            rate = newRate;
        }
        else
        {
            // "DEL" on the last articulation: every sample of the pool is released.
            {
                const juce::ScopedLock sl (rig.manager.getAudioCallbackLock());
                player.stopAllVoices();
                pool.ResetData();
            }
            EXPECT_EQ (player.soundingVoiceCount(), 0);
            const auto before = player.notesStarted();
            ASSERT_TRUE (framesFromNow (2048));
            EXPECT_EQ (player.notesStarted(), before) << "a note started without a program";
        }
    }

    playing.store (false);
    midiThread.join();
    const juce::ScopedLock sl (rig.manager.getAudioCallbackLock());
    player.stopAllVoices();
}
