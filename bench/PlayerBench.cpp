// Voices the engine renders on one core: 48 kHz, 256-frame blocks, stereo 24-bit material (a
// decaying two-tone with full-scale 24-bit detail), with the plugin's voice limit. The argument
// is how many voices sound; the counter "voices_at_48k" is how many voices one core could keep
// playing in real time (voice frames rendered per second divided by 48000), and "stolen" the
// most voices seen fading out for want of room in one block. Goal: at least 2000 sustained
// voices, none stolen.
//
//   korv_bench --benchmark_filter='Player'
#include "InstArticulation.h"
#include "InstrumentPlayer.h"
#include "WaveData.h"
#include "WaveDataPool.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <random>

namespace
{
constexpr int kRate = 48000;
constexpr int kBlock = 256;
constexpr int kFrames = kRate * 10; // ten seconds, so voices rarely need starting again

/** Ten seconds of stereo at 24-bit resolution in the pool, and an articulation that plays it. */
struct Material
{
    Material()
    {
        auto* wave = new CWaveData();
        const size_t count = 2 * (size_t) kFrames;
        wave->floatData = new float[count];
        std::mt19937 random (3);
        std::uniform_int_distribution<int32_t> detail (-4096, 4096);
        for (int f = 0; f < kFrames; ++f)
        {
            const double t = (double) f / kRate, envelope = 0.9 * std::exp (-t * 0.3);
            for (int c = 0; c < 2; ++c)
            {
                const double tone = envelope * std::sin (2 * M_PI * (c == 0 ? 440.0 : 660.0) * t);
                const int32_t value = (int32_t) (tone * 8388607.0) + detail (random);
                wave->floatData[2 * (size_t) f + (size_t) c] = (float) value / 8388608.0f;
            }
        }
        wave->samplesCount = (uint32_t) count;
        wave->framesCount = kFrames;
        wave->channelsCount = 2;
        wave->stereo = true;
        wave->sampleRate = kRate;
        wave->compressFloatData();
        pool.AddWaveData (wave);

        articulation.SetLayerVelocity (0, 0);
        articulation.SetLayerMinVolume (0, 0.0f);
        articulation.SetLayerMaxVolume (0, 1.0f);
        // Release times long enough that released voices are still fading when measured.
        articulation.SetMinReleaseTimeForLayer (0, 100.0f);
        articulation.SetMaxReleaseTimeForLayer (0, 100.0f);
        articulation.layers[0].AddWaveIdx (0, 0, 0);
    }
    CWaveDataPool pool;
    CInstrumentArticulation articulation;
};

const Material& material()
{
    static const Material m;
    return m;
}

/** Renders blocks with `voices` voices busy, holding notes (released = false) or in their
    release fade (released = true). */
void renderVoices (benchmark::State& state, bool released)
{
    const auto& m = material();
    const int voices = (int)state.range (0);
    InstrumentPlayer player (InstrumentPlayer::kHostVoiceLimit);
    player.prepareToPlay (kBlock, kRate);
    player.setProgram (PlayerProgram::fromArticulation (m.articulation, m.pool));
    player.setGain (1.0f / (float)voices);

    juce::AudioBuffer<float> out (2, kBlock);
    juce::MidiBuffer midi;
    midi.ensureSize ((size_t)voices * 16);
    int note = 0;
    // Each key once per 128 notes; voices beyond 128 share keys on other channels, so that a
    // new note never retriggers one still sounding.
    int channel = 1;
    auto fill = [&] {
        midi.clear();
        for (int k = player.activeVoiceCount(); k < voices; ++k)
        {
            midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8)100), 0);
            if (released)
                midi.addEvent (juce::MidiMessage::noteOff (channel, note), 0);
            if (++note == 128)
            {
                note = 0;
                channel = channel % 16 + 1;
            }
        }
    };

    int64_t voiceFrames = 0;
    int stolen = 0;
    for (auto _ : state)
    {
        fill();
        out.clear();
        player.renderNextBlock (out, 0, kBlock, midi);
        voiceFrames += (int64_t) player.soundingVoiceCount() * kBlock;
        stolen = std::max (stolen, player.soundingVoiceCount() - player.activeVoiceCount());
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }
    state.counters["voices_at_48k"] = benchmark::Counter ((double)voiceFrames / kRate, benchmark::Counter::kIsRate);
    state.counters["stolen"] = stolen;
    state.SetItemsProcessed (voiceFrames);
}
} // namespace

static void BM_PlayerHeldVoices (benchmark::State& state)
{
    renderVoices (state, false);
}
BENCHMARK (BM_PlayerHeldVoices)->Arg (64)->Arg (2048)->Unit (benchmark::kMicrosecond);

static void BM_PlayerReleasingVoices (benchmark::State& state)
{
    renderVoices (state, true);
}
BENCHMARK (BM_PlayerReleasingVoices)->Arg (64)->Arg (2048)->Unit (benchmark::kMicrosecond);
