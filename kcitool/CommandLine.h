#pragma once

#include "CommandSyntax.h"

#include <map>
#include <string>
#include <vector>

/**
    One tool invocation, parsed against the commands' declarations (CommandSyntax): the
    command, its arguments and the options given. Options are written "--name VALUE",
    "--name=VALUE", "-o VALUE" or "-oVALUE"; anything a command does not declare is refused with
    a message rather than ignored. The parser (CLI11) reports by exceptions; they end inside
    parse(), which answers with an outcome and words.
*/
class CommandLine
{
public:
    enum class Outcome
    {
        run,      // `command` and its values are set: run it
        answered, // --help or --version: print `answer`, exit 0
        wrong     // the line is wrong: `problem` says why (exit 2)
    };

    /** Parses `args` (without the program name). `usage` answers a --help without a command,
        `version` answers --version. */
    Outcome parse (const std::vector<CommandSyntax>& commands, const std::vector<std::string>& args,
                   const std::string& usage, const std::string& version);

    bool has (const std::string& option) const { return options.count (option) != 0; }
    /** The value given to an option (by its first name, e.g. "-o"); empty when not given. */
    std::string value (const std::string& option) const;
    /** The option's value as a sample rate (SampleRateRange: 1000 to 768000 Hz); false when absent or not one. */
    bool rate (const std::string& option, unsigned int& result, std::string& problem) const;

    std::string command;
    std::vector<std::string> positionals;
    /** Given options by their first name; a flag's value is empty. */
    std::map<std::string, std::string> options;
    bool quiet = false;

    std::string answer;
    std::string problem;
    /** The problem is with the command's name (none or an unknown one): the usage helps. */
    bool showUsage = false;
};
