#include "CommandLine.h"

#include "SampleRateRange.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdlib>
#include <deque>

namespace
{
/** A word that an option takes for its value only when it cannot be another option: "-1" is
    a value, "--force" is not (CLI11 would take it, and `-o --force` would name a file so). */
bool looksLikeOption (const std::string& text)
{
    return text.size() > 1 && text[0] == '-' && !(std::isdigit ((unsigned char)text[1]) || text[1] == '.');
}

const CommandSyntax* findCommand (const std::vector<CommandSyntax>& commands, const std::string& name)
{
    for (const auto& syntax : commands)
        if (syntax.name == name)
            return &syntax;
    return nullptr;
}

/** The option a CLI11 message is about (its text starts with one of the option's names and a
    colon), by the name the usage shows. */
std::string optionNamed (const CommandSyntax* syntax, const std::string& message)
{
    const std::string name = message.substr (0, message.find (':'));
    if (syntax != nullptr)
        for (const auto& option : syntax->options)
            if (("," + option.names + ",").find ("," + name + ",") != std::string::npos)
                return option.key();
    return name;
}

/** "-o=FILE" read as "-o FILE": for a one-letter option the parser would keep the "=" as the
    first character of the value, and a file named "=out.kci" is never what was meant. */
std::vector<std::string> splitShortEquals (const std::vector<std::string>& args)
{
    std::vector<std::string> result;
    for (const auto& arg : args)
    {
        if (arg.size() > 2 && arg[0] == '-' && arg[1] != '-' && arg[2] == '=')
        {
            result.push_back (arg.substr (0, 2));
            result.push_back (arg.substr (3));
        }
        else
            result.push_back (arg);
    }
    return result;
}

/** Whether the parsed line gave the option or argument named `name` (declared, so found). */
bool given (const CLI::App& app, const std::string& name)
{
    const auto* option = app.get_option_no_throw (name);
    return option != nullptr && option->count() > 0;
}

std::string arguments (size_t count)
{
    return std::to_string (count) + (count == 1 ? " argument" : " arguments");
}

/** What a command was not given that it needs: its first argument or required option missing. */
std::string missingPart (const CommandSyntax& syntax, const CLI::App& sub)
{
    for (const auto& argument : syntax.arguments)
        if (!given (sub, argument.name))
            return "'" + syntax.name + "' needs " + argument.name;
    for (const auto& option : syntax.options)
        if (option.required && !given (sub, option.key()))
            return "'" + syntax.name + "' needs " + option.key() + " " + option.valueName;
    return {};
}

/** What a command was given that it does not take: an option, or arguments beyond its own. */
std::string extraPart (const CommandSyntax& syntax, const std::vector<std::string>& extras)
{
    const auto option = std::find_if (extras.begin(), extras.end(), looksLikeOption);
    if (option != extras.end())
        return "'" + syntax.name + "' does not take " + *option;
    return "'" + syntax.name + "' takes " + arguments (syntax.arguments.size()) + ", " +
           std::to_string (syntax.arguments.size() + extras.size()) + " given";
}
} // namespace

CommandLine::Outcome CommandLine::parse (const std::vector<CommandSyntax>& commands,
                                         const std::vector<std::string>& args, const std::string& usage,
                                         const std::string& version)
{
    *this = CommandLine();
    const bool asksForHelp = std::any_of (
        args.begin(), args.end(), [] (const std::string& a) { return a == "--help" || a == "-h" || a == "--version"; });
    // The first word that is no option names the command; options before it are the tool's own.
    const auto named =
        std::find_if (args.begin(), args.end(), [] (const std::string& a) { return a.empty() || a[0] != '-'; });
    const CommandSyntax* syntax = named == args.end() ? nullptr : findCommand (commands, *named);
    if (syntax == nullptr && (named != args.end() || !asksForHelp))
    {
        problem = named == args.end() ? std::string() : "unknown command '" + *named + "'";
        showUsage = true;
        return Outcome::wrong;
    }

    CLI::App app ("instruments (.kci) on the command line", "kcitool");
    CLI::App* sub = nullptr;
    std::deque<std::string> values; // CLI11 keeps pointers to them: a deque never moves them
    try
    {
        app.set_version_flag ("--version", version, "print the program's version and exit");
        app.add_flag ("--quiet", quiet, "no progress and no notes, only errors");
        app.require_subcommand (0, 1);
        if (syntax != nullptr)
        {
            sub = app.add_subcommand (syntax->name, syntax->summary);
            // The tool's own options (--quiet) may follow the command's.
            sub->fallthrough();
            for (const auto& argument : syntax->arguments)
                sub->add_option (argument.name, values.emplace_back(), argument.help)->required()->type_name ("");
            for (const auto& option : syntax->options)
            {
                if (!option.takesValue())
                {
                    sub->add_flag (option.names, option.help);
                    continue;
                }
                auto* added = sub->add_option (option.names, values.emplace_back(), option.help)
                                  ->type_name (option.valueName)
                                  ->multi_option_policy (CLI::MultiOptionPolicy::TakeLast)
                                  ->check (
                                      [] (const std::string& text) {
                                          return text.empty() || looksLikeOption (text) ? std::string ("needs a value")
                                                                                        : std::string();
                                      });
                if (option.required)
                    added->required();
            }
        }

        const auto words = splitShortEquals (args);
        std::vector<std::string> reversed (words.rbegin(), words.rend());
        app.parse (reversed);
    }
    catch (const CLI::CallForHelp&)
    {
        answer = sub != nullptr && sub->parsed() ? app.help() : usage; // the command's, under "kcitool"
        return Outcome::answered;
    }
    catch (const CLI::CallForAllHelp&)
    {
        answer = usage;
        return Outcome::answered;
    }
    catch (const CLI::CallForVersion& e)
    {
        answer = std::string (e.what()) + "\n";
        return Outcome::answered;
    }
    catch (const CLI::ArgumentMismatch& e)
    {
        problem = "option " + optionNamed (syntax, e.what()) + " needs a value";
        return Outcome::wrong;
    }
    catch (const CLI::ValidationError& e)
    {
        problem = "option " + optionNamed (syntax, e.what()) + " needs a value";
        return Outcome::wrong;
    }
    catch (const CLI::RequiredError& e)
    {
        problem = sub != nullptr ? missingPart (*syntax, *sub) : std::string();
        if (problem.empty())
            problem = e.what();
        return Outcome::wrong;
    }
    catch (const CLI::ExtrasError& e)
    {
        // The command passes what it does not know up to the tool (for --quiet): the words
        // left over are the tool's.
        problem = sub != nullptr ? extraPart (*syntax, app.remaining (true)) : std::string (e.what());
        return Outcome::wrong;
    }
    catch (const std::exception& e)
    {
        // CLI::Error, and anything else the parser may throw: the line is refused, with its words.
        problem = e.what();
        return Outcome::wrong;
    }

    if (sub == nullptr)
        return Outcome::wrong; // unreachable: a line without a command stops above
    command = syntax->name;
    size_t next = 0;
    for (size_t i = 0; i < syntax->arguments.size(); ++i)
        positionals.push_back (values[next++]);
    for (const auto& option : syntax->options)
    {
        if (given (*sub, option.key()))
            options[option.key()] = option.takesValue() ? values[next] : std::string();
        if (option.takesValue())
            ++next;
    }
    return Outcome::run;
}

std::string CommandLine::value (const std::string& option) const
{
    const auto found = options.find (option);
    return found == options.end() ? std::string() : found->second;
}

bool CommandLine::rate (const std::string& option, unsigned int& result, std::string& problem) const
{
    const std::string text = value (option);
    char* end = nullptr;
    const long parsed = std::strtol (text.c_str(), &end, 10);
    // The rates an instrument can be held at: one outside them would fail only later, and
    // then look like a damaged input.
    if (text.empty() || end == nullptr || *end != 0 || ! SampleRateRange::IsSane ((uint64_t) std::max (parsed, 0L)))
    {
        problem = "'" + text + "' is not a sample rate (a whole number of Hz, " + SampleRateRange::Text() + ")";
        return false;
    }
    result = (unsigned int)parsed;
    return true;
}
