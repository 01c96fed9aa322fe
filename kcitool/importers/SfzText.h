#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace juce
{
class File;
}

/** The opcodes of one SFZ region, those it inherits included, by name. */
using SfzOpcodes = std::map<std::string, std::string>;
/** Where each opcode of a region was read, as "file:line", by opcode name. */
using SfzPlaces = std::map<std::string, std::string>;

/**
    SFZ text read into regions: comments dropped, `#define $NAME value` put in place,
    `#include "file"` followed (relative to the including file's folder; a loop, a deep nest or
    text grown past a bound is refused), and each region given the opcodes of the headers above
    it (global, master, group). Where every opcode was read is kept, so that a bad value can be
    named by file and line.
*/
class SfzText
{
public:
    /** Reads `file` and what it includes; `shownName` is how messages name it. On failure
        `problem` is a sentence that starts with the place ("kit.sfz:12: ..."). */
    bool readFile (const juce::File& file, const std::string& shownName, std::string& problem);
    /** Reads text that has no file of its own (named `shownName`): an #include is refused. */
    bool readText (const std::string& text, const std::string& shownName, std::string& problem);

    std::vector<SfzOpcodes> regions;
    /** places[i] for regions[i]; the key "<region>" holds where the region's header is. */
    std::vector<SfzPlaces> places;
    std::string defaultPath;

    /** The text without spaces, tabs and carriage returns at its ends. */
    static std::string trim (const std::string& text);

    /** Includes nested deeper than this are refused (a file including itself by another path). */
    static constexpr int kMaxDepth = 16;

private:
    struct Line
    {
        std::string text;
        std::string place;
    };
    std::vector<Line> lines;
    std::map<std::string, std::string> defines;
    std::vector<std::string> including; // the files being read, outermost first
    uint64_t textBytes = 0;

    bool collect (const std::string& text, const juce::File* file, const std::string& shownName, std::string& problem);
    bool include (const std::string& line, const juce::File* from, const std::string& place, std::string& problem);
    bool parse (std::string& problem);
    /** The line with every $NAME defined so far replaced by its value. */
    std::string withDefines (const std::string& line) const;
};
