/*
 * Builds a command's declaration by chained calls that append arguments and options in order, each
 * returning the same object, and renders the one-line usage from what was appended; output() adds
 * -o and --force together.
 */
#include "CommandSyntax.h"

#include <utility>

std::string CommandSyntax::Option::key() const
{
    // The first name before the comma: "-o,--output" gives "-o"; a single name such as "--force"
    // has no comma, so find returns npos and the whole string is kept.
    return names.substr (0, names.find (','));
}

CommandSyntax::CommandSyntax (std::string commandName, std::string commandSummary)
    : name (std::move (commandName)), summary (std::move (commandSummary))
{
}

CommandSyntax& CommandSyntax::argument (const std::string& argumentName, const std::string& help)
{
    arguments.push_back ({argumentName, help});
    return *this;
}

CommandSyntax& CommandSyntax::flag (const std::string& names, const std::string& help)
{
    options.push_back ({names, {}, help, false});
    return *this;
}

CommandSyntax& CommandSyntax::valued (const std::string& names, const std::string& valueName, const std::string& help,
                                      bool required)
{
    options.push_back ({names, valueName, help, required});
    return *this;
}

CommandSyntax& CommandSyntax::output (const std::string& valueName, bool required)
{
    valued ("-o,--output", valueName, "where the result is written", required);
    return force ("replace an existing output file (never one of the inputs)");
}

CommandSyntax& CommandSyntax::force (const std::string& help)
{
    return flag ("--force", help);
}

std::string CommandSyntax::usage() const
{
    std::string line = name;
    for (const auto& argument : arguments)
        line += " " + argument.name;
    for (const auto& option : options)
    {
        const std::string text = option.key() + (option.takesValue() ? " " + option.valueName : std::string());
        // Required options stand bare and the others go in brackets, e.g. "-o FILE [--force]".
        line += option.required ? " " + text : " [" + text + "]";
    }
    return line;
}
