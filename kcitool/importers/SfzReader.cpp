#include "SfzReader.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>

namespace
{
/** SFZ files are text of a few hundred kilobytes at most; a bigger one is not read whole. */
constexpr juce::int64 kMaxSfzBytes = 16 * 1024 * 1024;
/** More round-robin cells than any instrument uses; a larger seq_position is refused. */
constexpr long kMaxCells = 128;

bool isNameChar (char c)
{
    return std::isalnum ((unsigned char) c) || c == '_';
}

std::string trim (const std::string& text)
{
    const auto first = text.find_first_not_of (" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of (" \t\r");
    return text.substr (first, last - first + 1);
}

/** The text without its comments; line breaks are kept, as they end opcode values. */
std::string withoutComments (const std::string& text)
{
    std::string result;
    result.reserve (text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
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

double number (const SfzReader::Opcodes& opcodes, const std::string& name, double fallback)
{
    const auto found = opcodes.find (name);
    if (found == opcodes.end())
        return fallback;
    char* end = nullptr;
    const double value = std::strtod (found->second.c_str(), &end);
    return end != found->second.c_str() && std::isfinite (value) ? value : fallback;
}

bool has (const SfzReader::Opcodes& opcodes, const std::string& name)
{
    return opcodes.count (name) != 0;
}

/** The opcodes this reader turns into the model, or knows to carry nothing a player hears. */
bool isUsed (const std::string& name)
{
    static const std::set<std::string> used { "sample", "key", "lokey", "hikey", "pitch_keycenter", "lovel",
                                              "hivel", "seq_length", "seq_position", "ampeg_release",
                                              "ampeg_vel2release", "volume", "amplitude", "group_label",
                                              "region_label", "master_label", "global_label", "default_path" };
    return used.count (name) != 0 || name.rfind ("amp_velcurve_", 0) == 0;
}

/** The kind of feature an opcode a ".kci" cannot hold belongs to. */
std::string kindOf (const std::string& name)
{
    if (name == "tune" || name == "transpose" || name.rfind ("pitch", 0) == 0 || name.rfind ("bend", 0) == 0)
        return "pitch";
    if (name.rfind ("loop", 0) == 0)
        return "loops";
    if (name.rfind ("fil", 0) == 0 || name.rfind ("cutoff", 0) == 0 || name.rfind ("resonance", 0) == 0)
        return "filters";
    return "other opcodes";
}
} // namespace

int SfzReader::keyNumber (const std::string& text)
{
    const std::string t = trim (text);
    if (t.empty())
        return -1;
    char* end = nullptr;
    const long value = std::strtol (t.c_str(), &end, 10);
    if (end != t.c_str() && *end == 0)
        return value >= 0 && value <= 127 ? (int) value : -1;

    static const int semitones[] = { 9, 11, 0, 2, 4, 5, 7 }; // a b c d e f g
    const char letter = (char) std::tolower ((unsigned char) t[0]);
    if (letter < 'a' || letter > 'g')
        return -1;
    int note = semitones[letter - 'a'];
    size_t i = 1;
    if (i < t.size() && t[i] == '#')
        ++note, ++i;
    else if (i < t.size() && t[i] == 'b' && i + 1 < t.size())
        --note, ++i;
    const long octave = std::strtol (t.c_str() + i, &end, 10);
    if (end == t.c_str() + i || *end != 0)
        return -1;
    const long key = (octave + 1) * 12 + note; // c4 is 60
    return key >= 0 && key <= 127 ? (int) key : -1;
}

bool SfzReader::parseRegions (const std::string& source, std::vector<Opcodes>& regions, std::string& defaultPath,
                              std::string& problem)
{
    const std::string text = withoutComments (source);
    // Opcodes by level: control, global, master, group, region.
    Opcodes levels[5];
    int current = -1;
    std::map<std::string, std::string> defines;

    const auto closeRegion = [&] {
        if (current != 4)
            return;
        Opcodes merged;
        for (int level = 1; level <= 4; ++level)
            for (const auto& [name, value] : levels[level])
                merged[name] = value;
        regions.push_back (merged);
    };

    size_t lineStart = 0;
    while (lineStart < text.size())
    {
        size_t lineEnd = text.find ('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        std::string line = text.substr (lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;

        const std::string trimmed = trim (line);
        if (trimmed.rfind ("#define", 0) == 0)
        {
            std::istringstream words (trimmed.substr (7));
            std::string name, value;
            words >> name;
            std::getline (words, value);
            if (! name.empty() && name[0] == '$')
                defines[name] = trim (value);
            continue;
        }
        if (trimmed.rfind ("#include", 0) == 0)
        {
            problem = "#include is not followed: " + trimmed;
            return false;
        }
        // Longer names first, so $AB is not taken for $A followed by B.
        for (auto it = defines.rbegin(); it != defines.rend(); ++it)
            for (size_t at = line.find (it->first); at != std::string::npos; at = line.find (it->first, at + it->second.size()))
                line.replace (at, it->first.size(), it->second);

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
                    problem = "a header is not closed: " + trim (line);
                    return false;
                }
                const std::string header = line.substr (i + 1, close - i - 1);
                i = close + 1;
                closeRegion();
                static const std::map<std::string, int> headerLevels {
                    { "control", 0 }, { "global", 1 }, { "master", 2 }, { "group", 3 }, { "region", 4 }
                };
                const auto found = headerLevels.find (header);
                current = found == headerLevels.end() ? 5 : found->second;
                if (current <= 4)
                    for (int level = current; level <= 4; ++level)
                        levels[level].clear();
                continue;
            }
            size_t nameEnd = i;
            while (nameEnd < line.size() && isNameChar (line[nameEnd]))
                ++nameEnd;
            if (nameEnd == i || nameEnd >= line.size() || line[nameEnd] != '=')
            {
                problem = "cannot read '" + trim (line.substr (i, 40)) + "'";
                return false;
            }
            const std::string name = line.substr (i, nameEnd - i);
            const size_t end = valueEnd (line, nameEnd + 1);
            const std::string value = trim (line.substr (nameEnd + 1, end - nameEnd - 1));
            i = end;
            if (current == 0 && name == "default_path")
                defaultPath = value;
            else if (current >= 0 && current <= 4)
                levels[current][name] = value;
        }
    }
    closeRegion();
    return true;
}

bool SfzReader::read (const std::string& path, CSampleMapping& mapping, std::string& problem)
{
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
    if (! file.existsAsFile() || file.getSize() > kMaxSfzBytes)
    {
        problem = "'" + path + (file.existsAsFile() ? "' is too big to be an SFZ file" : "': no such file");
        return false;
    }
    std::vector<Opcodes> regions;
    std::string defaultPath;
    if (! parseRegions (file.loadFileAsString().toStdString(), regions, defaultPath, problem))
    {
        problem = "'" + path + "': " + problem;
        return false;
    }
    if (! mapRegions (regions, file.getParentDirectory().getFullPathName().toStdString(), defaultPath, mapping, problem))
    {
        problem = "'" + path + "'" + problem;
        return false;
    }
    return true;
}

bool SfzReader::mapRegions (const std::vector<Opcodes>& regions, const std::string& folder, const std::string& defaultPath,
                            CSampleMapping& mapping, std::string& problem)
{
    const juce::File base (juce::String::fromUTF8 (folder.c_str()));
    // Regions of one key are an articulation; within it, one velocity range is a layer.
    struct Region
    {
        Opcodes opcodes;
        int lovel = 0, hivel = 127;
        long position = 0;
        std::string file;
    };
    std::map<int, std::map<std::pair<int, int>, std::vector<Region>>> byKey;
    std::map<int, std::string> names;
    for (const auto& opcodes : regions)
    {
        const auto sample = opcodes.find ("sample");
        if (sample == opcodes.end() || sample->second.empty())
            continue;
        if (sample->second[0] == '*')
        {
            dropped.add ("generated sounds", sample->second);
            continue;
        }
        const auto trigger = opcodes.find ("trigger");
        if (trigger != opcodes.end() && trigger->second != "attack" && trigger->second != "first"
            && trigger->second != "legato")
        {
            dropped.add ("release-triggered regions");
            continue;
        }
        for (const auto& entry : opcodes)
            if (! isUsed (entry.first) && entry.first != "trigger")
                dropped.add (kindOf (entry.first), entry.first);

        int key = has (opcodes, "key") ? keyNumber (opcodes.at ("key")) : -1;
        if (key < 0)
            key = has (opcodes, "lokey") ? keyNumber (opcodes.at ("lokey")) : 0;
        if (key < 0)
            key = 0;
        const int hikey = has (opcodes, "hikey") ? keyNumber (opcodes.at ("hikey")) : key;
        if (! has (opcodes, "key") && hikey > key)
            dropped.add ("key ranges");
        if (has (opcodes, "pitch_keycenter") && keyNumber (opcodes.at ("pitch_keycenter")) != key)
            dropped.add ("pitch", "pitch_keycenter");

        Region region;
        region.opcodes = opcodes;
        region.lovel = juce::jlimit (0, 127, (int) number (opcodes, "lovel", 0));
        region.hivel = juce::jlimit (region.lovel, 127, (int) number (opcodes, "hivel", 127));
        region.position = (long) number (opcodes, "seq_position", 1);
        if (region.position < 1 || region.position > kMaxCells)
        {
            problem = ": seq_position " + opcodes.at ("seq_position") + " is out of range";
            return false;
        }
        std::string relative = defaultPath + sample->second;
        std::replace (relative.begin(), relative.end(), '\\', '/');
        region.file = base.getChildFile (juce::String::fromUTF8 (relative.c_str())).getFullPathName().toStdString();

        byKey[key][{ region.lovel, region.hivel }].push_back (region);
        if (names.count (key) == 0 && has (opcodes, "group_label"))
            names[key] = opcodes.at ("group_label");
    }
    if (byKey.empty())
    {
        problem = " has no region with a sample";
        return false;
    }

    mapping = CSampleMapping();
    for (auto& [key, layers] : byKey)
    {
        MappedArticulation articulation;
        articulation.name = names.count (key) != 0 ? names[key] : "Note " + std::to_string (key);
        for (auto& [range, members] : layers)
        {
            MappedLayer layer;
            layer.hasVelocity = true;
            layer.velocity = range.first;

            for (const auto& region : members)
            {
                // A seq_position names the cell; regions played together have no cell of their
                // own in a ".kci" and become further alternatives.
                size_t cell = (size_t) region.position - 1;
                if (cell < layer.cells.size() && ! layer.cells[cell].file.empty())
                {
                    dropped.add ("regions that sound together (one key and velocity range)");
                    cell = layer.cells.size();
                }
                if (cell >= layer.cells.size())
                    layer.cells.resize (cell + 1);
                layer.cells[cell].file = region.file;
            }

            // Layer values from its first region; a velocity curve point gives the volume at
            // that velocity, else the volume runs linearly with velocity.
            const auto& opcodes = members.front().opcodes;
            const double gain = number (opcodes, "amplitude", 100.0) / 100.0 * std::pow (10.0, number (opcodes, "volume", 0.0) / 20.0);
            const int hivel = range.second;
            const auto curve = [&] (int velocity, double linear) {
                return number (opcodes, "amp_velcurve_" + std::to_string (velocity), linear);
            };
            layer.hasVolumes = true;
            layer.minVolume = (float) (gain * curve (range.first, range.first / 127.0));
            layer.maxVolume = (float) (gain * curve (hivel, std::min (hivel + 1, 127) / 127.0));
            if (has (opcodes, "ampeg_release"))
            {
                layer.hasReleaseTimes = true;
                layer.minReleaseTime = (float) number (opcodes, "ampeg_release", 0.0);
                layer.maxReleaseTime = (float) (number (opcodes, "ampeg_release", 0.0) + number (opcodes, "ampeg_vel2release", 0.0));
            }
            articulation.layers.push_back (layer);
        }
        // The articulation's own release times are its top layer's, as the editor saves them.
        const auto& top = articulation.layers.back();
        if (top.hasReleaseTimes)
        {
            articulation.hasReleaseTimes = true;
            articulation.minReleaseTime = top.minReleaseTime;
            articulation.maxReleaseTime = top.maxReleaseTime;
        }
        mapping.articulations.push_back (articulation);
    }
    return true;
}
