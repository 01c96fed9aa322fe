#include "RenderCommand.h"

#include "CommandLine.h"
#include "InstrumentData.h"
#include "InstrumentPlayer.h"
#include "KciFile.h"
#include "MidiFileEvents.h"
#include "OfflineRender.h"
#include "OutputTarget.h"
#include "ToolOutput.h"

#include <juce_audio_formats/juce_audio_formats.h>

CommandSyntax RenderCommand::syntax()
{
    return CommandSyntax ("render", "the instrument played from a MIDI file (N -1: kit)")
        .argument ("FILE", "the instrument (.kci)")
        .valued ("--midi", "IN.mid", "the notes to play (a standard MIDI file)", true)
        .output ("OUT.wav", true)
        .valued ("--rate", "R", "the output's rate in Hz (default: the instrument's)")
        .valued ("--articulation", "N", "-1 (the default) plays the kit; N >= 0 articulation N on every key");
}

int RenderCommand::run (const CommandLine& line, ToolOutput& output)
{
    std::string problem;
    unsigned int rate = 0;
    if (line.has ("--rate") && !line.rate ("--rate", rate, problem))
    {
        output.error (problem);
        return 2;
    }
    int articulation = InstrumentPlayer::kKitArticulation;
    if (line.has ("--articulation"))
    {
        const auto text = juce::String (line.value ("--articulation"));
        if (!text.containsOnly ("-0123456789") || text.getIntValue() < -1)
        {
            output.error ("--articulation takes -1 (kit) or an articulation number");
            return 2;
        }
        articulation = text.getIntValue();
    }

    const OutputTarget target (line.value ("-o"), line.has ("--force"));
    const auto midiFile = OutputTarget::argumentFile (line.value ("--midi"));
    if (!target.check ({OutputTarget::argumentFile (line.positionals[0]), midiFile}, problem))
    {
        output.error (problem);
        return 1;
    }

    juce::FileInputStream midiStream (midiFile);
    juce::MidiBuffer events;
    if (!midiStream.openedOk())
    {
        output.error ("cannot read '" + line.value ("--midi") + "'");
        return 1;
    }

    // Loaded at the output rate, as the plugin loads at the host's.
    auto instrument = std::make_shared<CInstrument> (rate);
    if (!KciFile::load (line.positionals[0], *instrument, output))
        return 1;
    // Rendered faster than real time: every sample whole in memory first, so no voice waits at
    // the end of a sample's head for the rest to arrive from the disk.
    if (!instrument->BringSamplesIntoMemory())
    {
        output.error (instrument->lastError);
        return 1;
    }
    if (articulation >= (int)instrument->articulations.size())
    {
        output.error ("the instrument has " + std::to_string (instrument->articulations.size()) + " articulation(s)");
        return 1;
    }
    const double outputRate = instrument->sampleRate;
    if (!MidiFileEvents::read (midiStream, outputRate, events, problem))
    {
        output.error ("'" + line.value ("--midi") + "': " + problem);
        return 1;
    }

    InstrumentPlayer player (InstrumentPlayer::kHostVoiceLimit);
    player.prepareToPlay (OfflineRender::kBlockFrames, outputRate);
    player.setInstrument (instrument, articulation);
    output.progress ("rendering", 0, 1);
    const auto audio = OfflineRender::render (player, events);
    output.progress ("rendering", 1, 1);

    // Written whole into memory (the audio is there whole already), then to the file: an
    // existing file is replaced only once every byte is on the disk.
    juce::MemoryBlock wavBytes;
    {
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::MemoryOutputStream> (wavBytes, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), outputRate, 2, 32, {}, 0));
        if (writer != nullptr)
            stream.release(); // the writer owns it, and finishes the header when it goes
        if (writer == nullptr || !writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        {
            output.error ("cannot write '" + target.given + "': the audio cannot be put in a WAV file");
            return 1;
        }
    }
    if (!target.writeBytes (wavBytes.getData(), wavBytes.getSize(), problem))
    {
        output.error (problem);
        return 1;
    }
    return 0;
}
