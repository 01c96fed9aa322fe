#pragma once

#include <set>
#include <string>

/** Turns display names into file names that every file system takes, each used once. */
class FileNames
{
public:
    /** `name` with every character outside letters, digits, space, '-', '_', '.', '(' and ')'
        replaced by '_', without leading dots or spaces, at most 100 bytes; "sample" when
        nothing is left. Made unique (case-insensitively) among the names given so far by a
        "_2", "_3", ... suffix. */
    std::string unique (const std::string& name);

private:
    std::set<std::string> taken; // lower case
};
