#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

/**
    One tool invocation: the command, its positional arguments and its options. Options are
    "--name" flags or "--name VALUE" / "-o VALUE" pairs; which ones a command takes it says
    itself, and anything else is refused with a message rather than ignored.
*/
class CommandLine
{
public:
    /** Splits `args` (without the program name). False, with `problem` set, when an option that
        needs a value has none. */
    bool parse (const std::vector<std::string>& args, std::string& problem);

    /** True when every option given is in `flags` or `valued`, and exactly `positionals`
        positional arguments were given; otherwise `problem` says what is wrong. */
    bool check (size_t positionalCount, const std::set<std::string>& flags, const std::set<std::string>& valued,
                std::string& problem) const;

    bool has (const std::string& option) const { return options.count (option) != 0; }
    std::string value (const std::string& option) const;
    /** The option's value as a sample rate (1 to 384000); false when absent or not one. */
    bool rate (const std::string& option, unsigned int& result, std::string& problem) const;

    std::string command;
    std::vector<std::string> positionals;
    std::map<std::string, std::string> options;
};
