#include "HydrogenKitReader.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
/** A kit description is a few hundred kilobytes at most. */
constexpr juce::int64 kMaxKitBytes = 16 * 1024 * 1024;

double childNumber (const juce::XmlElement& element, const char* name, double fallback)
{
    const auto* child = element.getChildByName (name);
    if (child == nullptr)
        return fallback;
    const double value = child->getAllSubText().trim().getDoubleValue();
    return std::isfinite (value) ? value : fallback;
}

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
    const auto root = juce::XmlDocument (file).getDocumentElement();
    if (root == nullptr || ! root->hasTagName ("drumkit_info"))
    {
        problem = "'" + path + "' is not a Hydrogen drum kit (no drumkit_info)";
        return false;
    }
    const auto* list = root->getChildByName ("instrumentList");
    if (list == nullptr)
    {
        problem = "'" + path + "' lists no instruments";
        return false;
    }

    const auto folder = file.getParentDirectory();
    mapping = CSampleMapping();
    for (const auto* instrument : list->getChildWithTagNameIterator ("instrument"))
    {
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

        // Layers sit in the instrument (older kits), in its components (newer ones), or the
        // instrument names a single file for the whole range.
        std::vector<KitLayer> layers;
        const auto addLayers = [&] (const juce::XmlElement& parent) {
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
                    layers.push_back (l);
            }
        };
        addLayers (*instrument);
        for (const auto* component : instrument->getChildWithTagNameIterator ("instrumentComponent"))
            addLayers (*component);
        if (layers.empty() && childText (*instrument, "filename").isNotEmpty())
            layers.push_back ({ 0.0, 1.0, 1.0, childText (*instrument, "filename") });
        if (layers.empty())
            continue;

        // One row per velocity range, lowest first; the layers of a range are its cells.
        std::map<std::pair<double, double>, std::vector<const KitLayer*>> ranges;
        for (const auto& layer : layers)
            ranges[{ layer.min, layer.max }].push_back (&layer);

        MappedArticulation articulation;
        articulation.name = childText (*instrument, "name").toStdString();
        std::vector<int> velocities;
        for (const auto& [range, members] : ranges)
            velocities.push_back ((int) std::lround (range.first * 127.0));
        size_t row = 0;
        for (const auto& [range, members] : ranges)
        {
            MappedLayer layer;
            layer.hasVelocity = true;
            layer.velocity = velocities[row];
            const int above = row + 1 < velocities.size() ? std::max (velocities[row + 1], layer.velocity) : 127;
            const double gain = volume * members.front()->gain;
            layer.hasVolumes = true;
            layer.minVolume = (float) (gain * layer.velocity / 127.0);
            layer.maxVolume = (float) (gain * above / 127.0);
            for (const auto* member : members)
                layer.cells.push_back ({ folder.getChildFile (member->file).getFullPathName().toStdString(), {} });
            articulation.layers.push_back (layer);
            ++row;
        }
        mapping.articulations.push_back (articulation);
    }
    if (mapping.articulations.empty())
    {
        problem = "'" + path + "' has no instrument with a sample";
        return false;
    }
    return true;
}
