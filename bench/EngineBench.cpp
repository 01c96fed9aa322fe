// The engine as the plugin and `kcitool render` run it, on a LoudWave instrument written to a
// ".kci" once (korv-bench-engine-<MB>.kci in the temporary folder, kept for later runs):
//   EngineRenderDenseMidi   a dense MIDI performance (ten kit pieces, 64 strokes a second,
//                           three-note chords) rendered offline; "realtime_x" is how many
//                           times faster than real time.
//   EngineLoadToFirstNote   from the file on disk to the first note's first non-zero frame:
//                           the load at the host's rate, the handover, one block.
// The argument is the instrument's size in MB.
//
//   korv_bench --benchmark_filter='Engine'
#include "EngineFile.h"
#include "InstrumentData.h"
#include "InstrumentPlayer.h"
#include "OfflineRender.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <juce_core/juce_core.h>

namespace
{
constexpr double kRate = 44100.0; // LoudWave's rate
constexpr int kBlock = 256;

juce::File engineFile (int megabytes, std::string& why)
{
    return EngineFile::get (megabytes, why);
}

std::shared_ptr<CInstrument> load (const juce::File& file)
{
    auto instrument = std::make_shared<CInstrument> ((unsigned int)kRate);
    if (!instrument->LoadCompressedInstrument (file.getFullPathName().toRawUTF8()))
        return nullptr;
    return instrument;
}

/** `seconds` of strokes on the ten kit keys, each a chord of three, released 0.1 s later. */
juce::MidiBuffer denseMidi (double seconds)
{
    juce::MidiBuffer events;
    const int strokes = (int)(seconds * 64.0);
    for (int k = 0; k < strokes; ++k)
    {
        const int at = (int)(k * kRate / 64.0);
        for (int n = 0; n < 3; ++n)
        {
            const int note = InstrumentPlayer::kKitFirstKey + (k + 3 * n) % 10;
            events.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) (20 + (k * 37 + n * 11) % 108)), at);
            events.addEvent (juce::MidiMessage::noteOff (1, note), at + (int)(0.1 * kRate));
        }
    }
    return events;
}
} // namespace

static void EngineRenderDenseMidi (benchmark::State& state)
{
    std::string why;
    const auto file = engineFile ((int)state.range (0), why);
    const auto instrument = why.empty() ? load (file) : nullptr;
    if (instrument == nullptr)
    {
        state.SkipWithError (why.empty() ? "the instrument did not load" : why.c_str());
        return;
    }
    const auto events = denseMidi (10.0);
    double audioSeconds = 0.0;
    for (auto _ : state)
    {
        InstrumentPlayer player (InstrumentPlayer::kHostVoiceLimit);
        player.prepareToPlay (OfflineRender::kBlockFrames, kRate);
        player.setInstrument (instrument, InstrumentPlayer::kKitArticulation);
        const auto out = OfflineRender::render (player, events);
        audioSeconds += out.getNumSamples() / kRate;
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }
    state.counters["realtime_x"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK (EngineRenderDenseMidi)->Arg (16)->Unit (benchmark::kMillisecond)->UseRealTime();

static void EngineLoadToFirstNote (benchmark::State& state)
{
    std::string why;
    const auto file = engineFile ((int)state.range (0), why);
    if (!why.empty())
    {
        state.SkipWithError (why.c_str());
        return;
    }
    juce::AudioBuffer<float> out (2, kBlock);
    juce::MidiBuffer note;
    note.addEvent (juce::MidiMessage::noteOn (1, InstrumentPlayer::kKitFirstKey, (juce::uint8)127), 0);
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        InstrumentPlayer player (InstrumentPlayer::kHostVoiceLimit);
        player.prepareToPlay (kBlock, kRate);
        player.setInstrument (load (file), InstrumentPlayer::kKitArticulation);
        out.clear();
        player.renderNextBlock (out, 0, kBlock, note);
        const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        if (out.getMagnitude (0, kBlock) == 0.0f)
        {
            state.SkipWithError ("the first note was silent");
            return;
        }
        state.SetIterationTime (elapsed);
    }
}
BENCHMARK (EngineLoadToFirstNote)->Arg (16)->Arg (512)->UseManualTime()->Unit (benchmark::kMillisecond);
