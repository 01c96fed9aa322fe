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

#include <sstream>

namespace
{
struct Command
{
    CommandSyntax (*syntax)();
    int (*run) (const CommandLine&, ToolOutput&);
};

/** Every command, in the order the usage lists them. */
const std::vector<Command>& commands()
{
    static const std::vector<Command> all{
        {&InfoCommand::syntax, &InfoCommand::run},       {&VerifyCommand::syntax, &VerifyCommand::run},
        {&ExtractCommand::syntax, &ExtractCommand::run}, {&PackCommand::syntax, &PackCommand::run},
        {&ImportCommand::syntax, &ImportCommand::run},   {&ExportSfzCommand::syntax, &ExportSfzCommand::run},
        {&ConvertCommand::syntax, &ConvertCommand::run}, {&RenderCommand::syntax, &RenderCommand::run},
    };
    return all;
}

std::vector<CommandSyntax> syntaxes()
{
    std::vector<CommandSyntax> result;
    for (const auto& command : commands())
        result.push_back (command.syntax());
    return result;
}
} // namespace

std::string KciTool::version()
{
    return std::string ("kcitool ") + KCITOOL_VERSION;
}

void KciTool::printUsage (std::ostream& out)
{
    out << "usage: kcitool COMMAND ARGUMENTS [OPTIONS] [--quiet]\n"
           "       kcitool --version | --help | COMMAND --help\n"
           "Options take their value as \"--rate 48000\" or \"--rate=48000\". An existing output file is\n"
           "replaced only with --force, and never when it is one of the command's inputs.\n";
    for (const auto& syntax : syntaxes())
        out << "  " << syntax.usage() << "\n      " << syntax.summary << '\n';
}

int KciTool::run (const std::vector<std::string>& args, ToolOutput& output)
{
    std::ostringstream usage;
    printUsage (usage);
    CommandLine line;
    const auto outcome = line.parse (syntaxes(), args, usage.str(), version());
    output.quiet = line.quiet;
    if (outcome == CommandLine::Outcome::answered)
    {
        output.out << line.answer;
        return 0;
    }
    if (outcome == CommandLine::Outcome::wrong)
    {
        if (!line.problem.empty())
            output.error (line.problem);
        if (line.showUsage)
            output.err << usage.str();
        return 2;
    }
    for (const auto& command : commands())
        if (command.syntax().name == line.command)
            return command.run (line, output);
    return 2; // parse() names only declared commands
}
