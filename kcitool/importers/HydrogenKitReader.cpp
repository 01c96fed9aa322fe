#include "HydrogenKitReader.h"

#include "WholeXml.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>

namespace
{
/** A kit description is a few hundred kilobytes at most. */
constexpr juce::int64 kMaxKitBytes = 16 * 1024 * 1024;

/** Reads the numbers of a kit; the first text that is no number is kept to be told. */
struct KitNumbers
{
    std::string bad;

    /** `fallback` where the element is missing or empty, as Hydrogen reads it. */
    double operator() (const juce::XmlElement& element, const char* name, double fallback)
    {
        const auto* child = element.getChildByName (name);
        if (child == nullptr)
            return fallback;
        const auto text = child->getAllSubText().trim().toStdString();
        if (text.empty())
            return fallback;
        char* end = nullptr;
        const double value = std::strtod (text.c_str(), &end);
        if (end != text.c_str() + text.size() || ! std::isfinite (value))
        {
            if (bad.empty())
                bad = std::string ("<") + name + "> is not a number ('" + text + "')";
            return fallback;
        }
        return value;
    }
};

juce::String childText (const juce::XmlElement& element, const char* name)
{
    const auto* child = element.getChildByName (name);
    return child == nullptr ? juce::String() : child->getAllSubText().trim();
}

/** One sample layer of an instrument: a velocity range (0 to 1) and a file. */
struct KitLayer
{
    double min = 0.0, max = 1.0, gain = 1.0;
    juce::String file;
};

/** One component of an instrument: its layers, and its gain (with the kit's volume for it). */
struct KitComponent
{
    double gain = 1.0;
    std::vector<KitLayer> layers;
};

using PathOf = std::function<std::string (const KitLayer&)>;

/** Hydrogen plays the first layer, in the kit's order, whose range holds the velocity: of a
    range that overlaps those listed before it (layers 0 to 0.3, 0.3 to 0.6, then 0 to 1), only
    what they leave sounds. Each layer becomes a copy per stretch of its range left to it
    (layers of one range stay together: its cells); a layer left nothing never plays, is left
    out, and its file returned. */
std::vector<juce::String> keepWhatEarlierLayersLeave (KitComponent& component)
{
    std::vector<std::pair<double, double>> taken; // merged, lowest first
    std::map<std::pair<double, double>, std::vector<std::pair<double, double>>> left;
    for (const auto& layer : component.layers)
    {
        const std::pair<double, double> range { layer.min, layer.max };
        if (left.count (range) != 0)
            continue;
        auto& stretches = left[range];
        double from = range.first;
        bool touched = false;
        for (const auto& [low, high] : taken)
        {
            if (high < from || low > range.second)
                continue;
            touched = true;
            if (low > from)
                stretches.push_back ({ from, low });
            from = std::max (from, high);
        }
        if (from < range.second || ! touched)
            stretches.push_back ({ from, range.second });
        taken.push_back (range);
        std::sort (taken.begin(), taken.end());
        std::vector<std::pair<double, double>> merged;
        for (const auto& stretch : taken)
            if (! merged.empty() && stretch.first <= merged.back().second)
                merged.back().second = std::max (merged.back().second, stretch.second);
            else
                merged.push_back (stretch);
        taken = merged;
    }
    std::vector<juce::String> unplayed;
    std::vector<KitLayer> kept;
    for (const auto& layer : component.layers)
    {
        const auto& stretches = left[{ layer.min, layer.max }];
        if (stretches.empty())
            unplayed.push_back (layer.file);
        for (const auto& [low, high] : stretches)
        {
            kept.push_back (layer);
            kept.back().min = low;
            kept.back().max = high;
        }
    }
    component.layers = kept;
    return unplayed;
}

/** A row's velocity and volumes, lowest first: the volume runs with velocity up to the next
    row's velocity, times `gain`, as Hydrogen plays it. */
MappedLayer rowAt (const std::vector<int>& velocities, size_t row, double gain)
{
    MappedLayer layer;
    layer.hasVelocity = true;
    layer.velocity = velocities[row];
    const int above = row + 1 < velocities.size() ? std::max (velocities[row + 1], layer.velocity) : 127;
    layer.hasVolumes = true;
    layer.minVolume = (float) (gain * layer.velocity / 127.0);
    layer.maxVolume = (float) (gain * above / 127.0);
    return layer;
}

/** One row per velocity range, lowest first; the layers of a range are its cells, played in turn. */
std::vector<MappedLayer> singleComponentLayers (const KitComponent& component, double volume, const PathOf& pathOf)
{
    std::map<std::pair<double, double>, std::vector<const KitLayer*>> ranges;
    for (const auto& layer : component.layers)
        ranges[{ layer.min, layer.max }].push_back (&layer);
    std::vector<int> velocities;
    for (const auto& [range, members] : ranges)
        velocities.push_back ((int) std::lround (range.first * 127.0));

    std::vector<MappedLayer> rows;
    for (const auto& [range, members] : ranges)
    {
        auto row = rowAt (velocities, rows.size(), volume * component.gain * members.front()->gain);
        for (const auto* member : members)
            row.cells.push_back ({ pathOf (*member), {} });
        rows.push_back (row);
    }
    return rows;
}

/** Components sound together: each velocity range (cut where any component's layers meet) is
    a row whose sample is the mix of every component's layer for it, each at its gains. Where a
    component has several layers for a range, cell k mixes its k-th (its last when it has fewer). */
std::vector<MappedLayer> mixedLayers (const std::vector<KitComponent>& components, double volume, const PathOf& pathOf)
{
    std::set<double> cuts { 0.0 };
    for (const auto& component : components)
        for (const auto& layer : component.layers)
            cuts.insert (layer.min);
    const std::vector<double> starts (cuts.begin(), cuts.end());
    std::vector<int> velocities;
    for (const double start : starts)
        velocities.push_back ((int) std::lround (start * 127.0));

    std::vector<MappedLayer> rows;
    for (size_t r = 0; r < starts.size(); ++r)
    {
        // The layers that play in the middle of this range, by component.
        const double end = r + 1 < starts.size() ? starts[r + 1] : 1.0;
        const double middle = (starts[r] + end) / 2.0;
        std::vector<std::vector<const KitLayer*>> playing;
        size_t cells = 0;
        for (const auto& component : components)
        {
            playing.emplace_back();
            for (const auto& layer : component.layers)
                if (layer.min <= middle && (middle < layer.max || (layer.max >= 1.0 && middle <= 1.0)))
                    playing.back().push_back (&layer);
            cells = std::max (cells, playing.back().size());
        }
        auto row = rowAt (velocities, r, volume);
        for (size_t k = 0; k < cells; ++k)
        {
            MappedCell cell;
            for (size_t c = 0; c < components.size(); ++c)
            {
                if (playing[c].empty())
                    continue;
                const auto& layer = *playing[c][std::min (k, playing[c].size() - 1)];
                const MappedPart part { pathOf (layer), (float) (components[c].gain * layer.gain) };
                if (cell.file.empty())
                {
                    cell.file = part.file;
                    cell.gain = part.gain;
                }
                else
                    cell.mixedWith.push_back (part);
            }
            row.cells.push_back (cell);
        }
        rows.push_back (row);
    }
    return rows;
}
} // namespace

bool HydrogenKitReader::read (const std::string& path, CSampleMapping& mapping, std::string& problem)
{
    auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
    if (file.isDirectory())
        file = file.getChildFile ("drumkit.xml");
    if (! file.existsAsFile() || file.getSize() > kMaxKitBytes)
    {
        problem = "'" + file.getFullPathName().toStdString() + (file.existsAsFile() ? "' is too big" : "': no such file");
        return false;
    }
    const auto root = WholeXml::read (file, path, "drumkit_info", "a Hydrogen drum kit (no drumkit_info)", problem);
    if (root == nullptr)
        return false;
    const auto* list = root->getChildByName ("instrumentList");
    if (list == nullptr)
    {
        problem = "'" + path + "' lists no instruments";
        return false;
    }

    // The kit's own volume for each component, by its id.
    KitNumbers childNumber;
    std::map<juce::String, double> kitComponentVolumes;
    if (const auto* kitComponents = root->getChildByName ("componentList"))
        for (const auto* component : kitComponents->getChildWithTagNameIterator ("drumkitComponent"))
            kitComponentVolumes[childText (*component, "id")] = childNumber (*component, "volume", 1.0);
    if (! childNumber.bad.empty())
    {
        problem = "'" + path + "': the kit's components: " + childNumber.bad;
        return false;
    }

    const auto folder = file.getParentDirectory();
    mapping = CSampleMapping();
    // Hydrogen plays instrument i on note 36 + i, as a kit plays articulation i: an instrument
    // without a sample keeps its place (empty) while a later one has a sample.
    size_t played = 0;
    for (const auto* instrument : list->getChildWithTagNameIterator ("instrument"))
    {
        const std::string instrumentName = childText (*instrument, "name").toStdString();
        const double volume = childNumber (*instrument, "volume", 1.0) * childNumber (*instrument, "gain", 1.0);
        if (childText (*instrument, "filterActive") == "true")
            dropped.add ("filters");
        if (childNumber (*instrument, "randomPitchFactor", 0.0) != 0.0)
            dropped.add ("pitch", "randomPitchFactor");
        if (childNumber (*instrument, "pan_L", 1.0) != 1.0 || childNumber (*instrument, "pan_R", 1.0) != 1.0)
            dropped.add ("panning");
        if (childNumber (*instrument, "Attack", 0.0) != 0.0 || childNumber (*instrument, "Decay", 0.0) != 0.0
            || childNumber (*instrument, "Sustain", 1.0) != 1.0)
            dropped.add ("envelopes", "Attack, Decay, Sustain");
        if (childNumber (*instrument, "muteGroup", -1.0) >= 0.0)
            dropped.add ("mute groups");

        // Layers sit in the instrument (older kits) or in its components (newer ones), or the
        // instrument names a single file for the whole range. Components sound together.
        std::vector<KitComponent> components;
        const auto addLayers = [&] (const juce::XmlElement& parent, double gain) {
            KitComponent component;
            component.gain = gain;
            for (const auto* layer : parent.getChildWithTagNameIterator ("layer"))
            {
                KitLayer l;
                l.file = childText (*layer, "filename");
                l.min = juce::jlimit (0.0, 1.0, childNumber (*layer, "min", 0.0));
                l.max = juce::jlimit (l.min, 1.0, childNumber (*layer, "max", 1.0));
                l.gain = childNumber (*layer, "gain", 1.0);
                if (childNumber (*layer, "pitch", 0.0) != 0.0)
                    dropped.add ("pitch", "layer");
                if (l.file.isNotEmpty())
                    component.layers.push_back (l);
                else
                    warnings.push_back ("instrument '" + instrumentName + "': a layer names no file; it is left out");
            }
            for (const auto& file : keepWhatEarlierLayersLeave (component))
                warnings.push_back ("instrument '" + instrumentName + "': the layer of '" + file.toStdString()
                                    + "' lies within the velocities of the layers before it and never plays; it is left out");
            if (! component.layers.empty())
                components.push_back (component);
        };
        addLayers (*instrument, 1.0);
        for (const auto* component : instrument->getChildWithTagNameIterator ("instrumentComponent"))
        {
            const auto id = childText (*component, "component_id");
            const double kitVolume = kitComponentVolumes.count (id) != 0 ? kitComponentVolumes[id] : 1.0;
            addLayers (*component, childNumber (*component, "gain", 1.0) * kitVolume);
        }
        if (components.empty() && childText (*instrument, "filename").isNotEmpty())
            components.push_back ({ 1.0, { { 0.0, 1.0, 1.0, childText (*instrument, "filename") } } });
        if (! childNumber.bad.empty())
        {
            problem = "'" + path + "': instrument '" + instrumentName + "': " + childNumber.bad;
            return false;
        }

        MappedArticulation articulation;
        articulation.name = instrumentName;
        if (components.empty())
        {
            mapping.articulations.push_back (articulation);
            continue;
        }
        const auto pathOf = [&] (const KitLayer& layer) {
            const auto sample = folder.getChildFile (layer.file.replaceCharacter ('\\', '/'));
            return files.find (sample.getFullPathName().toStdString());
        };
        articulation.layers = components.size() == 1 ? singleComponentLayers (components.front(), volume, pathOf)
                                                     : mixedLayers (components, volume, pathOf);
        mapping.articulations.push_back (articulation);
        played = mapping.articulations.size();
    }
    mapping.articulations.resize (played);
    for (size_t i = 0; i < mapping.articulations.size(); ++i)
    {
        const auto& name = mapping.articulations[i].name;
        if (mapping.articulations[i].layers.empty())
            notes.push_back ((name.empty() ? "instrument " + std::to_string (i + 1) + " (unnamed)" : "instrument '" + name + "'")
                             + " has no sample: its articulation is left empty, so the instruments after it keep their notes");
    }
    if (mapping.articulations.empty())
    {
        problem = "'" + path + "' has no instrument with a sample";
        return false;
    }
    return true;
}
