/*
 * Dispatches a parsed command line to a command's run function and turns the result into the exit
 * status. When no command is named, the usage goes to the error stream with status 2; on a help
 * request it goes to standard output with 0. "render" is given the raw arguments rather than the
 * parsed line.
 */
#include "KciTool.h"

#include "CommandLine.h"
#include "ConvertCommand.h"
#include "ExportSfzCommand.h"
#include "ExtractCommand.h"
#include "ImportCommand.h"
#include "InfoCommand.h"
#include "PackCommand.h"
#include "RenderCommand.h"
#include "ToolOutput.h"
#include "VerifyCommand.h"

#include <map>

void KciTool::printUsage (std::ostream& out)
{
    out << "usage: kcitool COMMAND ... [--quiet]\n"
           "  info FILE [--json]            rate, articulations, layers, slots and samples\n"
           "  verify FILE                   exit 0 for a sound file, else 1 and what is wrong\n"
           "  extract FILE DIR              one WAV per sample and a mapping that pack reads back\n"
           "  pack DIR -o FILE [--rate R] [--dry-run] [--preset NAME]\n"
           "                                a folder of samples (or an extracted one) to a .kci\n"
           "  import SOURCE -o FILE [--rate R] [--preset NAME]\n"
           "                                an .sfz file or a Hydrogen drumkit.xml to a .kci\n"
           "  import BANK -o DIR | BANK --program P [--bank B] -o FILE\n"
           "                                an .sf2, .dls or .gig bank: a .kci per preset, or one\n"
           "  export-sfz FILE DIR           WAVs and an .sfz that plays like the instrument\n"
           "  convert FILE --rate R -o OUT  every sample converted to rate R\n"
           "  render FILE --midi IN.mid -o OUT.wav [--rate R] [--articulation N]\n"
           "                                the instrument played from a MIDI file (N -1: kit)\n";
}

int KciTool::run (const std::vector<std::string>& args, ToolOutput& output)
{
    CommandLine line;
    std::string problem;
    // A line that cannot be parsed ends with status 2 before --quiet is read.
    if (! line.parse (args, problem))
    {
        output.error (problem);
        return 2;
    }
    // This is set before any command runs, so every command sees the --quiet choice.
    output.quiet = line.has ("--quiet");

    using Runner = int (*) (const CommandLine&, ToolOutput&);
    // Each runner takes the parsed line; render is left out because it takes the raw arguments.
    static const std::map<std::string, Runner> commands {
        { "info", &InfoCommand::run },       { "verify", &VerifyCommand::run },
        { "extract", &ExtractCommand::run }, { "pack", &PackCommand::run },
        { "import", &ImportCommand::run },   { "export-sfz", &ExportSfzCommand::run },
        { "convert", &ConvertCommand::run },
    };

    if (line.command.empty() || line.has ("--help") || line.has ("-h"))
    {
        // No command and no help flag is an error, so the usage goes to err with status 2; a help
        // request prints to out and returns 0, even when a command was named.
        printUsage (line.command.empty() && ! line.has ("--help") && ! line.has ("-h") ? output.err : output.out);
        return line.command.empty() && ! line.has ("--help") && ! line.has ("-h") ? 2 : 0;
    }
    if (line.command == "render")
        return RenderCommand::run (args, output);
    const auto found = commands.find (line.command);
    // An unknown name gets the message and the whole usage, with status 2.
    if (found == commands.end())
    {
        output.error ("unknown command '" + line.command + "'");
        printUsage (output.err);
        return 2;
    }
    return found->second (line, output);
}
