#include "SfzReader.h"

#include "AudioFileReader.h"
#include "InstrumentPlayer.h"
#include "SfzValues.h"
#include "WaveData.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>

namespace
{
/** More round-robin cells than any instrument uses; a larger seq_position is refused. */
constexpr int64_t kMaxCells = 128;
/** The largest frame number an SFZ offset or end names (2^32 - 1). */
constexpr int64_t kMaxFrame = 4294967295LL;
constexpr double kAny = std::numeric_limits<double>::infinity();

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
                                              "region_label", "master_label", "global_label", "default_path",
                                              "offset", "end", "pan", "trigger" };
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

/** A region that plays, as the mapping will hold it. */
struct Region
{
    SfzReader::Opcodes opcodes;
    int key = 0;
    int lovel = 0, hivel = 127;
    long position = 1;
    double pan = 0.0;
    MappedCell cell;
    /** The right side of a stereo pair, made part of its left side's cell. */
    bool joined = false;
};

/** True when two cells would be one sample: the same file (and right file), the same stretch. */
bool playsSame (const MappedCell& a, const MappedCell& b)
{
    return a.file == b.file && a.rightFile == b.rightFile && a.startFrame == b.startFrame && a.endFrame == b.endFrame;
}

/** What two regions of a stereo pair share: every opcode an instrument keeps but their samples,
    pans and labels (a soundfont's sides are named after their samples, and may differ in what
    is dropped anyway, an envelope's hold or a loop), and the stretch of their files played. */
std::string pairSignature (const Region& region)
{
    static const std::set<std::string> own { "sample", "pan", "region_label", "group_label", "offset", "end" };
    // Values compared as numbers (".50" is 0.5); one equal to what leaving it out means is left out.
    static const std::map<std::string, double> defaults { { "volume", 0.0 },    { "amplitude", 100.0 },
                                                          { "lovel", 0.0 },     { "hivel", 127.0 },
                                                          { "seq_length", 1.0 }, { "seq_position", 1.0 },
                                                          { "ampeg_vel2release", 0.0 } };
    std::string signature = std::to_string (region.cell.startFrame) + ".." + std::to_string (region.cell.endFrame) + '\n';
    for (const auto& [name, value] : region.opcodes)
    {
        if (! isUsed (name) || own.count (name) != 0)
            continue;
        const double amount = number (region.opcodes, name, kAny);
        const auto fallback = defaults.find (name);
        if (fallback != defaults.end() && amount == fallback->second)
            continue;
        char text[40];
        std::snprintf (text, sizeof text, "%.9g", amount);
        signature += name + '=' + (amount == kAny ? value : std::string (text)) + '\n';
    }
    return signature;
}

/** An end at or past the file's last frame plays the whole file, as one with no end does (soundfont
    tools write every region's end): so said, two sides of unequal lengths are still a pair. */
void endAtFileEnd (MappedCell& cell)
{
    CAudioFileReader header;
    if (cell.endFrame >= 0 && header.readHeader (cell.file.c_str(), CWaveData::kMaxSecondsLoaded) && header.frames > 0
        && cell.endFrame >= (int64_t) header.frames - 1)
        cell.endFrame = -1;
}

/** Soundfont tools write a stereo sample as two mono regions panned hard left and right: each
    left one takes the first right one left alike and becomes one two-channel cell (one mono
    cell when both play the same file). */
void joinStereoPairs (std::vector<Region>& regions, DroppedFeatures& dropped)
{
    std::map<std::string, std::vector<size_t>> rights;
    for (size_t i = regions.size(); i-- > 0;)
        if (regions[i].pan == 100.0)
            rights[pairSignature (regions[i])].push_back (i);
    for (auto& left : regions)
    {
        if (left.pan != -100.0)
            continue;
        auto found = rights.find (pairSignature (left));
        if (found == rights.end() || found->second.empty())
            continue;
        auto& right = regions[found->second.back()];
        found->second.pop_back();
        // One mono file panned both ways sounds in the middle: it stays mono.
        if (right.cell.file != left.cell.file)
            left.cell.rightFile = right.cell.file;
        left.pan = 0.0;
        right.joined = true;
    }
    for (const auto& region : regions)
        if (! region.joined && region.pan != 0.0)
            dropped.add ("panning", "pan");
}
} // namespace

int SfzReader::keyNumber (const std::string& text)
{
    return SfzValues::keyNumber (text);
}

bool SfzReader::parseRegions (const std::string& source, std::vector<Opcodes>& regions, std::string& defaultPath,
                              std::string& problem)
{
    SfzText text;
    if (! text.readText (source, "line", problem))
        return false;
    regions = std::move (text.regions);
    defaultPath = text.defaultPath;
    return true;
}

bool SfzReader::read (const std::string& path, CSampleMapping& mapping, std::string& problem)
{
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
    SfzText text;
    if (! text.readFile (file, path, problem))
        return false;
    places = std::move (text.places);
    const bool ok = mapRegions (text.regions, file.getParentDirectory().getFullPathName().toStdString(),
                                text.defaultPath, mapping, problem);
    places.clear();
    if (! ok)
        problem = problem.rfind (": ", 0) == 0 ? problem.substr (2) : "'" + path + "'" + problem;
    return ok;
}

bool SfzReader::mapRegions (const std::vector<Opcodes>& regions, const std::string& folder, const std::string& defaultPath,
                            CSampleMapping& mapping, std::string& problem)
{
    const juce::File base (juce::String::fromUTF8 (folder.c_str()));
    std::vector<Region> playing;
    std::map<int, std::string> names;
    // Keys that a region without a sample names: an articulation that plays nothing still
    // holds its note (export-sfz writes one so), unless a region with a sample plays there.
    std::set<int> silentKeys;
    for (size_t i = 0; i < regions.size(); ++i)
    {
        const auto& opcodes = regions[i];
        SfzValues values (opcodes, i < places.size() ? &places[i] : nullptr, i + 1);
        const auto sample = opcodes.find ("sample");
        if (sample == opcodes.end() || sample->second.empty())
        {
            const int key = values.key ("key", values.key ("lokey", -1));
            if (key >= 0 && values.ok())
            {
                silentKeys.insert (key);
                if (names.count (key) == 0 && has (opcodes, "group_label"))
                    names[key] = opcodes.at ("group_label");
            }
            continue;
        }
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
            if (! isUsed (entry.first))
                dropped.add (kindOf (entry.first), entry.first);

        // A key is a number or a note name; -1 is no key at all (a region played otherwise).
        const int key = values.key ("key", -2);
        const int lokey = values.key ("lokey", key >= 0 ? key : 0);
        const int hikey = values.key ("hikey", key >= 0 ? key : lokey);
        if (lokey >= 0 && hikey >= 0 && lokey > hikey)
            values.refuse ("lokey", "is above hikey=" + std::to_string (hikey));
        Region region;
        region.key = key >= 0 ? key : lokey;
        if (values.key ("pitch_keycenter", region.key) != region.key)
            dropped.add ("pitch", "pitch_keycenter");
        region.lovel = (int) values.whole ("lovel", 0, 0, 127);
        region.hivel = (int) values.whole ("hivel", 127, 0, 127);
        if (region.lovel > region.hivel)
            values.refuse ("lovel", "is above hivel=" + std::to_string (region.hivel));
        region.position = (long) values.whole ("seq_position", 1, 1, kMaxCells);
        values.whole ("seq_length", 1, 1, kMaxCells);
        region.cell.startFrame = values.whole ("offset", 0, 0, kMaxFrame);
        // end is the last frame played; -1 (as some tools write it) the file's end.
        region.cell.endFrame = values.whole ("end", -1, -1, kMaxFrame);
        if (region.cell.endFrame >= 0 && region.cell.endFrame < region.cell.startFrame)
            values.refuse ("end", "is before offset=" + std::to_string (region.cell.startFrame));
        region.pan = values.number ("pan", 0.0, -100.0, 100.0);
        values.number ("volume", 0.0, -kAny, kAny);
        values.number ("amplitude", 100.0, 0.0, kAny);
        values.number ("ampeg_release", 0.0, 0.0, kAny);
        values.number ("ampeg_vel2release", 0.0, -kAny, kAny);
        for (const auto& entry : opcodes)
            if (entry.first.rfind ("amp_velcurve_", 0) == 0)
            {
                const int velocity = SfzValues::keyNumber (entry.first.substr (13));
                if (velocity < 0 || entry.first.size() > 16 || ! std::isdigit ((unsigned char) entry.first[13]))
                    values.refuse (entry.first, "names no velocity from 0 to 127");
                values.number (entry.first, 0.0, 0.0, kAny);
            }
        if (! values.ok())
        {
            problem = ": " + values.problem;
            return false;
        }
        if (key == -1 || lokey == -1 || hikey == -1)
        {
            dropped.add ("regions played by no key", key == -1 ? "key=-1" : lokey == -1 ? "lokey=-1" : "hikey=-1");
            continue;
        }
        if (key < 0 && hikey > lokey)
            dropped.add ("key ranges");

        std::string relative = defaultPath + sample->second;
        std::replace (relative.begin(), relative.end(), '\\', '/');
        const auto file = base.getChildFile (juce::String::fromUTF8 (relative.c_str()));
        region.cell.file = files.find (file.getFullPathName().toStdString());
        endAtFileEnd (region.cell);
        if (has (opcodes, "region_label"))
            region.cell.displayName = opcodes.at ("region_label");
        region.opcodes = opcodes;
        if (names.count (region.key) == 0 && has (opcodes, "group_label"))
            names[region.key] = opcodes.at ("group_label");
        playing.push_back (std::move (region));
    }
    joinStereoPairs (playing, dropped);

    // Regions of one key are an articulation; within it, one velocity range is a layer.
    std::map<int, std::map<std::pair<int, int>, std::vector<const Region*>>> byKey;
    for (const auto& region : playing)
        if (! region.joined)
            byKey[region.key][{ region.lovel, region.hivel }].push_back (&region);

    if (byKey.empty())
    {
        problem = " has no region with a sample";
        return false;
    }
    for (const int key : silentKeys)
        byKey[key];
    // A kit plays articulation i on note kKitFirstKey + i: keys elsewhere, or with gaps between
    // them, do not keep their notes.
    int expectedKey = InstrumentPlayer::kKitFirstKey;
    for (const auto& entry : byKey)
        if (entry.first != expectedKey++)
        {
            dropped.add ("the regions' notes (articulation i plays on note " + std::to_string (InstrumentPlayer::kKitFirstKey)
                         + " + i)");
            break;
        }

    mapping = CSampleMapping();
    for (auto& [key, layers] : byKey)
    {
        MappedArticulation articulation;
        articulation.name = names.count (key) != 0 ? names[key] : "Note " + std::to_string (key);
        int highest = -1;
        for (auto& [range, members] : layers)
        {
            // Ranges come lowest first: one that starts within those before it sounds with them.
            if (range.first <= highest)
                dropped.add ("regions that sound together", "overlapping velocity ranges");
            highest = std::max (highest, range.second);
            MappedLayer layer;
            layer.hasVelocity = true;
            layer.velocity = range.first;

            for (const auto* region : members)
            {
                // A seq_position names the cell; regions played together have no cell of their
                // own in a ".kci" and become further alternatives.
                size_t cell = (size_t) region->position - 1;
                if (cell < layer.cells.size() && ! layer.cells[cell].file.empty())
                {
                    dropped.add ("regions that sound together", "the same key and velocity range");
                    // The same sample sounding again (a soundfont's mono sample panned both
                    // ways, a zone two of its instruments share) adds no alternative.
                    const auto same = [&] (const MappedCell& other) { return playsSame (other, region->cell); };
                    if (std::any_of (layer.cells.begin(), layer.cells.end(), same))
                        continue;
                    cell = layer.cells.size();
                }
                if (cell >= layer.cells.size())
                    layer.cells.resize (cell + 1);
                layer.cells[cell] = region->cell;
            }

            // Layer values from its first region; a velocity curve point gives the volume at
            // that velocity, else the volume runs linearly with velocity.
            const auto& opcodes = members.front()->opcodes;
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
        if (articulation.layers.empty())
        {
            mapping.articulations.push_back (articulation);
            continue;
        }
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
