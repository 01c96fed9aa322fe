/*
 * Turns SFZ text into regions in two passes. collect strips comments, stores each #define, puts
 * the defines in place on later lines, follows #include by recursion, and keeps each remaining
 * line with its "file:line" place. parse then walks those lines, reads headers and name=value
 * pairs, and gives each region the opcodes of the headers above it. defines, textBytes and
 * including are shared across the nested collect and include calls, so the size bound and the loop
 * and depth checks cover the whole instrument.
 */
#include "SfzText.h"

#include <cctype>
#include <juce_core/juce_core.h>
#include <sstream>

namespace
{
/** SFZ files are text of a few hundred kilobytes at most; the files read for one instrument
    (includes and #define values in place) may together reach this, no more. */
constexpr uint64_t kMaxTextBytes = 16 * 1024 * 1024;

// Opcode names are letters, digits and underscores; the same test ends a name in parse and spots
// the start of a new opcode in valueEnd.
bool isNameChar (char c)
{
    return std::isalnum ((unsigned char) c) || c == '_';
}

/** The text without its comments; line breaks are kept, as they end opcode values and count lines. */
std::string withoutComments (const std::string& text)
{
    std::string result;
    result.reserve (text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        // A "//" anywhere on a line starts a comment; the text up to the line break goes, but the
        // break stays so later lines keep their numbers.
        if (text.compare (i, 2, "//") == 0)
        {
            while (i < text.size() && text[i] != '\n')
                ++i;
            if (i < text.size())
                result += '\n';
            continue;
        }
        if (text.compare (i, 2, "/*") == 0)
        {
            const auto end = text.find ("*/", i + 2);
            for (size_t j = i; j < (end == std::string::npos ? text.size() : end); ++j)
                if (text[j] == '\n')
                    result += '\n';
            if (end == std::string::npos)
                break;
            i = end + 1;
            continue;
        }
        result += text[i];
    }
    return result;
}

/** Where the value that starts at `from` ends: before the next "name=" or header on the line. */
size_t valueEnd (const std::string& line, size_t from)
{
    // A value may hold spaces ("sample=my kit.wav lokey=36"): it ends only at a '<', or at a run
    // of spaces followed by a header or by a name and '='. Here that is the space before "lokey",
    // and the caller trims what is left.
    for (size_t i = from; i < line.size(); ++i)
    {
        if (line[i] == '<')
            return i;
        if (! std::isspace ((unsigned char) line[i]))
            continue;
        size_t j = i;
        while (j < line.size() && std::isspace ((unsigned char) line[j]))
            ++j;
        if (j < line.size() && line[j] == '<')
            return i;
        size_t k = j;
        while (k < line.size() && isNameChar (line[k]))
            ++k;
        if (k > j && k < line.size() && line[k] == '=')
            return i;
    }
    return line.size();
}
} // namespace

std::string SfzText::trim (const std::string& text)
{
    const auto first = text.find_first_not_of (" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of (" \t\r");
    return text.substr (first, last - first + 1);
}

std::string SfzText::withDefines (const std::string& line) const
{
    if (defines.empty() || line.find ('$') == std::string::npos)
        return line;
    // One pass, the longest name that matches first (so $AB is not taken for $A followed by B);
    // a value put in place is not read again, and the line stops growing past the text's bound.
    std::string result;
    // Stopping once result passes the bound leaves a line longer than kMaxTextBytes, which collect
    // then refuses through textBytes.
    for (size_t i = 0; i < line.size() && result.size() <= kMaxTextBytes;)
    {
        const std::pair<const std::string, std::string>* match = nullptr;
        if (line[i] == '$')
            for (const auto& define : defines)
                if (line.compare (i, define.first.size(), define.first) == 0 &&
                    (match == nullptr || define.first.size() > match->first.size()))
                    match = &define;
        if (match == nullptr)
        {
            result += line[i++];
            continue;
        }
        result += match->second;
        i += match->first.size();
    }
    return result;
}

bool SfzText::readFile (const juce::File& file, const std::string& shownName, std::string& problem)
{
    if (! file.existsAsFile())
    {
        problem = shownName + ": no such file";
        return false;
    }
    if ((uint64_t) file.getSize() > kMaxTextBytes)
    {
        problem = shownName + ": too big to be an SFZ file";
        return false;
    }
    return collect (file.loadFileAsString().toStdString(), &file, shownName, problem) && parse (problem);
}

bool SfzText::readText (const std::string& text, const std::string& shownName, std::string& problem)
{
    return collect (text, nullptr, shownName, problem) && parse (problem);
}

bool SfzText::collect (const std::string& source, const juce::File* file, const std::string& shownName,
                       std::string& problem)
{
    const std::string text = withoutComments (source);
    size_t lineStart = 0;
    for (int number = 1; lineStart < text.size(); ++number)
    {
        size_t lineEnd = text.find ('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        std::string line = text.substr (lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        const std::string place = shownName + ":" + std::to_string (number);

        const std::string trimmed = trim (line);
        // A #define is read from the raw line before substitution, so its value keeps any $NAME as
        // written; it applies only to lines after it, and a later #define of the same name
        // replaces it.
        if (trimmed.rfind ("#define", 0) == 0)
        {
            std::istringstream words (trimmed.substr (7));
            std::string name, value;
            words >> name;
            std::getline (words, value);
            if (name.size() < 2 || name[0] != '$')
            {
                problem = place + ": a #define needs a $NAME";
                return false;
            }
            defines[name] = trim (value);
            continue;
        }
        line = withDefines (line);
        // textBytes is shared with every nested collect, and the +1 counts the line break, so the
        // bound covers the whole text after defines are put in place.
        textBytes += line.size() + 1;
        if (textBytes > kMaxTextBytes)
        {
            problem = place + ": the text grows past " + std::to_string (kMaxTextBytes >> 20) +
                      " MB with its includes and #defines";
            return false;
        }
        // The #include test comes after substitution, so an included path may use a $NAME; the
        // included lines are appended here, in place of this one.
        if (trim (line).rfind ("#include", 0) == 0)
        {
            if (! include (trim (line), file, place, problem))
                return false;
            continue;
        }
        lines.push_back ({ std::move (line), place });
    }
    return true;
}

bool SfzText::include (const std::string& line, const juce::File* from, const std::string& place, std::string& problem)
{
    const auto open = line.find ('"');
    const auto close = open == std::string::npos ? open : line.find ('"', open + 1);
    // Refuses a line with no quote, one quote, or an empty name (""), where close is open + 1.
    if (close == std::string::npos || close == open + 1)
    {
        problem = place + ": an #include needs a \"file\"";
        return false;
    }
    if (from == nullptr)
    {
        problem = place + ": #include is not followed in text without a file";
        return false;
    }
    std::string relative = line.substr (open + 1, close - open - 1);
    std::replace (relative.begin(), relative.end(), '\\', '/');
    const auto target = from->getParentDirectory().getChildFile (juce::String::fromUTF8 (relative.c_str()));
    const std::string full = target.getFullPathName().toStdString();
    // including holds the files above from, so with from it is the chain being read; finding the
    // target there means a loop such as a.sfz including b.sfz including a.sfz.
    if (std::find (including.begin(), including.end(), full) != including.end() ||
        from->getFullPathName().toStdString() == full)
    {
        problem = place + ": '" + relative + "' includes itself";
        return false;
    }
    // including.size() is the depth of from (0 for the first file), so files can be included 16
    // levels deep and no deeper.
    if ((int) including.size() >= kMaxDepth)
    {
        problem = place + ": includes nest deeper than " + std::to_string (kMaxDepth);
        return false;
    }
    if (! target.existsAsFile())
    {
        problem = place + ": the included file '" + relative + "' does not exist";
        return false;
    }
    // What is left of the budget, with min keeping the subtraction from wrapping: with 10 MB
    // already read, a file over 6 MB is refused before it is loaded.
    if ((uint64_t) target.getSize() > kMaxTextBytes - std::min (textBytes, kMaxTextBytes))
    {
        problem =
            place + ": the text grows past " + std::to_string (kMaxTextBytes >> 20) + " MB with '" + relative + "'";
        return false;
    }
    including.push_back (from->getFullPathName().toStdString());
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const std::string shown = target.isAChildOf (cwd) ? target.getRelativePathFrom (cwd).toStdString() : full;
    const bool ok = collect (target.loadFileAsString().toStdString(), &target, shown, problem);
    including.pop_back();
    return ok;
}

bool SfzText::parse (std::string& problem)
{
    // Opcodes by level: control, global, master, group, region.
    SfzOpcodes levels[5];
    SfzPlaces levelPlaces[5];
    // -1 until the first header: opcodes before it are still read, so their syntax is checked, but
    // they are kept nowhere.
    int current = -1;
    std::string regionPlace;

    // Emits a region only when the header being closed is a region. Levels 1 to 4 are copied in
    // order, so a region's opcode overrides its group's, a group's its master's, and so on;
    // control opcodes are never inherited.
    const auto closeRegion = [&]
    {
        if (current != 4)
            return;
        SfzOpcodes merged;
        SfzPlaces where{ { "<region>", regionPlace } };
        for (int level = 1; level <= 4; ++level)
            for (const auto& [name, value] : levels[level])
            {
                merged[name] = value;
                where[name] = levelPlaces[level][name];
            }
        regions.push_back (std::move (merged));
        places.push_back (std::move (where));
    };

    for (const auto& [line, place] : lines)
    {
        size_t i = 0;
        while (i < line.size())
        {
            if (std::isspace ((unsigned char) line[i]))
            {
                ++i;
                continue;
            }
            if (line[i] == '<')
            {
                const auto close = line.find ('>', i);
                if (close == std::string::npos)
                {
                    problem = place + ": a header is not closed: " + trim (line);
                    return false;
                }
                const std::string header = line.substr (i + 1, close - i - 1);
                i = close + 1;
                closeRegion();
                static const std::map<std::string, int> headerLevels{
                    { "control", 0 }, { "global", 1 }, { "master", 2 }, { "group", 3 }, { "region", 4 }
                };
                const auto found = headerLevels.find (header);
                // Any other header gets level 5: its opcodes are dropped and the levels above it
                // stay as they were, so the next region still inherits them.
                current = found == headerLevels.end() ? 5 : found->second;
                // A known header starts afresh at its own level and at every level below it: a new
                // group drops the last group's and region's opcodes but keeps the global and
                // master ones.
                if (current <= 4)
                    for (int level = current; level <= 4; ++level)
                    {
                        levels[level].clear();
                        levelPlaces[level].clear();
                    }
                regionPlace = place;
                continue;
            }
            size_t nameEnd = i;
            while (nameEnd < line.size() && isNameChar (line[nameEnd]))
                ++nameEnd;
            if (nameEnd == i || nameEnd >= line.size() || line[nameEnd] != '=')
            {
                problem = place + ": cannot read '" + trim (line.substr (i, 40)) + "'";
                return false;
            }
            const std::string name = line.substr (i, nameEnd - i);
            const size_t end = valueEnd (line, nameEnd + 1);
            const std::string value = trim (line.substr (nameEnd + 1, end - nameEnd - 1));
            i = end;
            // Of the control opcodes only default_path is used; the rest are stored at level 0,
            // which closeRegion never reads.
            if (current == 0 && name == "default_path")
                defaultPath = value;
            else if (current >= 0 && current <= 4)
            {
                levels[current][name] = value;
                levelPlaces[current][name] = place;
            }
        }
    }
    // The last region has no header after it, so it is closed here.
    closeRegion();
    return true;
}
