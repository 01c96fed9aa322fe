#include "CommandLine.h"

#include <cstdlib>

namespace
{
/** Options that take the next argument as their value. */
const std::set<std::string> kValuedOptions { "-o", "--rate", "--preset", "--program", "--bank" };
} // namespace

bool CommandLine::parse (const std::vector<std::string>& args, std::string& problem)
{
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& arg = args[i];
        if (arg.size() > 1 && arg[0] == '-')
        {
            if (kValuedOptions.count (arg) != 0)
            {
                if (i + 1 >= args.size())
                {
                    problem = "option " + arg + " needs a value";
                    return false;
                }
                options[arg] = args[++i];
            }
            else
                options[arg] = {};
            continue;
        }
        if (command.empty())
            command = arg;
        else
            positionals.push_back (arg);
    }
    return true;
}

bool CommandLine::check (size_t positionalCount, const std::set<std::string>& flags,
                         const std::set<std::string>& valued, std::string& problem) const
{
    for (const auto& [name, value] : options)
        if (name != "--quiet" && flags.count (name) == 0 && valued.count (name) == 0)
        {
            problem = "'" + command + "' does not take " + name;
            return false;
        }
    if (positionals.size() != positionalCount)
    {
        problem = "'" + command + "' takes " + std::to_string (positionalCount) + " argument"
                  + (positionalCount == 1 ? "" : "s") + ", " + std::to_string (positionals.size()) + " given";
        return false;
    }
    return true;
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
    if (text.empty() || end == nullptr || *end != 0 || parsed < 1 || parsed > 384000)
    {
        problem = "'" + text + "' is not a sample rate (a whole number of Hz, 1 to 384000)";
        return false;
    }
    result = (unsigned int) parsed;
    return true;
}
