// How long the player plugin takes from being given an instrument (as a host restores a song)
// to sounding its first note, on a 1 GB instrument (made once, as the engine's benchmark
// makes its instruments). A host keeps calling the
// audio callback meanwhile; here a note is struck in every block until one sounds.
#include "EngineFile.h"
#include "PlayerProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <thread>

namespace
{
constexpr int kBlock = 256;

void PluginLoadToFirstNote (benchmark::State& state)
{
    std::string why;
    const auto file = EngineFile::get (1024, why);
    if (! why.empty())
    {
        state.SkipWithError (why.c_str());
        return;
    }
    juce::XmlElement xml ("KorvPlayer");
    xml.setAttribute ("file", file.getFullPathName());
    xml.setAttribute ("articulation", -1);
    const auto text = xml.toString (juce::XmlElement::TextFormat().withoutHeader().singleLine());

    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer note;
    double longest = 0.0;
    for (auto _ : state)
    {
        PlayerProcessor processor;
        processor.prepareToPlay (44100.0, kBlock);
        const auto start = std::chrono::steady_clock::now();
        processor.setStateInformation (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
        for (;;)
        {
            buffer.clear();
            note.clear();
            note.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127), 0);
            processor.processBlock (buffer, note);
            if (buffer.getMagnitude (0, kBlock) > 0.0f)
                break;
            if (processor.getLoader().status() == InstrumentLoader::Status::damaged)
            {
                state.SkipWithError ("the plugin could not load the instrument");
                return;
            }
            // A block's time at 44.1 kHz, as a host's callback would come.
            std::this_thread::sleep_for (std::chrono::microseconds (5800));
        }
        const double taken = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime (taken);
        longest = std::max (longest, taken);
    }
    state.counters["file_MB"] = (double) file.getSize() / (1024.0 * 1024.0);
    state.counters["longest_s"] = longest;
}
BENCHMARK (PluginLoadToFirstNote)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
