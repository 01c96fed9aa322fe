#pragma once

#include <map>
#include <string>
#include <vector>

/**
    Finds the sample files a library names, also where the name's case differs from the file's
    (libraries made on systems whose file names ignore case): each part of the path that is not
    there as written is matched without regard to case. Folder listings are read once.
*/
class SampleFileFinder
{
public:
    /** The file at the absolute `path`, or the one whose path differs from it only by case;
        `path` itself when neither exists. */
    std::string find (const std::string& path);

    /** One line for each file found by another case than its name was written in. */
    std::vector<std::string> notes;

private:
    std::map<std::string, std::vector<std::string>> listings; // names in a folder, by the folder's path
    std::map<std::string, std::string> found;
};
