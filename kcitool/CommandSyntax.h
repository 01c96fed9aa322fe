#pragma once

#include <string>
#include <vector>

/**
    What one command takes, as the command itself declares it: its arguments in order and its
    options. The parser, the usage line, the command's --help and the refusal of anything not
    declared all read this one declaration, so a new option is one line in its command.
*/
class CommandSyntax
{
public:
    struct Argument
    {
        std::string name; // as the usage shows it: "FILE", "DIR"
        std::string help;
    };

    struct Option
    {
        /** "-o,--output": the first name is the one the command asks for (CommandLine::value). */
        std::string names;
        /** Empty for a flag; what the value is for an option that takes one ("FILE", "R"). */
        std::string valueName;
        std::string help;
        /** Refused when left out (the command cannot run without it). */
        bool required = false;

        std::string key() const;
        bool takesValue() const { return !valueName.empty(); }
    };

    CommandSyntax (std::string commandName, std::string commandSummary);

    CommandSyntax& argument (const std::string& name, const std::string& help);
    CommandSyntax& flag (const std::string& names, const std::string& help);
    CommandSyntax& valued (const std::string& names, const std::string& valueName, const std::string& help,
                           bool required = false);
    /** `-o FILE` (required or not) and `--force`: what every command that writes a file takes. */
    CommandSyntax& output (const std::string& valueName, bool required);
    /** `--force` alone, for a command whose output is a folder argument. */
    CommandSyntax& force (const std::string& help);

    /** "pack DIR [-o FILE] [--rate R] ...": the command's one-line usage. */
    std::string usage() const;

    std::string name;
    std::string summary;
    std::vector<Argument> arguments;
    std::vector<Option> options;
};
