#include "RenderCommand.h"

#include "CommandLine.h"
#include "InstrumentData.h"
#include "InstrumentPlayer.h"
#include "KciFile.h"
#include "MidiFileEvents.h"
#include "OfflineRender.h"
#include "ToolOutput.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <set>

namespace
{
juce::File argumentFile (const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
}

/** Splits the arguments as CommandLine does, with this command's options taking values. */
bool parse (const std::vector<std::string>& args, CommandLine& line, std::string& problem)
{
    static const std::set<std::string> valued{"--midi", "-o", "--rate", "--articulation"};
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& arg = args[i];
        if (valued.count (arg) != 0)
        {
            if (i + 1 >= args.size())
            {
                problem = "option " + arg + " needs a value";
                return false;
            }
            line.options[arg] = args[++i];
        }
        else if (arg.size() > 1 && arg[0] == '-')
            line.options[arg] = {};
        else if (line.command.empty())
            line.command = arg;
        else
            line.positionals.push_back (arg);
    }
    return true;
}
} // namespace

int RenderCommand::run (const std::vector<std::string>& args, ToolOutput& output)
{
    std::string problem;
    unsigned int rate = 0;
    CommandLine line;
    if (!parse (args, line, problem) || !line.check (1, {}, {"--midi", "-o", "--rate", "--articulation"}, problem) ||
        !line.has ("--midi") || !line.has ("-o") || (line.has ("--rate") && !line.rate ("--rate", rate, problem)))
    {
        output.error (problem.empty() ? "'render' needs --midi IN.mid and -o OUT.wav" : problem);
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

    const auto target = argumentFile (line.value ("-o"));
    if (target.exists())
    {
        output.error ("'" + line.value ("-o") + "' exists; not overwritten");
        return 1;
    }

    juce::FileInputStream midiStream (argumentFile (line.value ("--midi")));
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

    std::unique_ptr<juce::OutputStream> stream (target.createOutputStream().release());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    if (stream != nullptr)
        writer.reset (wav.createWriterFor (stream.get(), outputRate, 2, 32, {}, 0));
    if (writer == nullptr)
    {
        output.error ("cannot write '" + line.value ("-o") + "'");
        return 1;
    }
    stream.release(); // the writer owns the stream now
    if (!writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()) || !writer->flush())
    {
        writer.reset();
        target.deleteFile();
        output.error ("cannot write '" + line.value ("-o") + "'");
        return 1;
    }
    return 0;
}
