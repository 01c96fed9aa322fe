/*
 * Writes a sample mapping to XML and reads it back. The root holds the rate and the sample
 * elements, and each articulation holds layers, which hold cells, each with numbers and file
 * names. Writing renders floats at nine significant digits and hands the text to OutputTarget.
 * Reading checks the size, parses the whole document and resolves file names against the mapping's
 * folder. It collects number errors as it goes and reports the first one only after the whole tree
 * was read.
 */
#include "MappingFile.h"

#include "OutputTarget.h"
#include "WholeXml.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
juce::String floatText (float value)
{
    char text[32];
    // %.9g keeps nine significant digits, so 0.1f gives "0.100000001", which is enough to read
    // back the same float.
    std::snprintf (text, sizeof (text), "%.9g", (double) value);
    return text;
}

/** Reads the numbers of a mapping; the first attribute that is no number is kept to be told. */
struct MappingNumbers
{
    std::string bad;

    /** True with `value` when the attribute is there and a number. */
    bool read (const juce::XmlElement& element, const char* name, float& value)
    {
        // An absent attribute is not an error: the caller just gets false and keeps its default.
        if (! element.hasAttribute (name))
            return false;
        const std::string text = element.getStringAttribute (name).trim().toStdString();
        char* end = nullptr;
        value = std::strtof (text.c_str(), &end);
        // Empty text, trailing characters such as "1.5x", and inf or nan are refused; only the
        // first bad attribute is recorded.
        if (text.empty() || end != text.c_str() + text.size() || ! std::isfinite (value))
        {
            if (bad.empty())
                bad = element.getTagName().toStdString() + " " + name + "=\"" + text + "\" is not a number";
            return false;
        }
        return true;
    }
};

std::string utf8 (const juce::String& text)
{
    return text.toStdString();
}
} // namespace

bool MappingFile::write (const CSampleMapping& mapping, const std::string& path, std::string& problem)
{
    juce::XmlElement root ("kcitool-mapping");
    root.setAttribute ("rate", (int) mapping.sampleRate);
    for (const auto& sample : mapping.samples)
    {
        auto* s = root.createNewChildElement ("sample");
        s->setAttribute ("file", juce::String::fromUTF8 (sample.file.c_str()));
        s->setAttribute ("name", juce::String::fromUTF8 (sample.displayName.c_str()));
    }
    for (const auto& articulation : mapping.articulations)
    {
        auto* a = root.createNewChildElement ("articulation");
        a->setAttribute ("name", juce::String::fromUTF8 (articulation.name.c_str()));
        a->setAttribute ("minRelease", floatText (articulation.minReleaseTime));
        a->setAttribute ("maxRelease", floatText (articulation.maxReleaseTime));
        for (const auto& layer : articulation.layers)
        {
            auto* l = a->createNewChildElement ("layer");
            l->setAttribute ("velocity", layer.velocity);
            l->setAttribute ("minVolume", floatText (layer.minVolume));
            l->setAttribute ("maxVolume", floatText (layer.maxVolume));
            l->setAttribute ("minRelease", floatText (layer.minReleaseTime));
            l->setAttribute ("maxRelease", floatText (layer.maxReleaseTime));
            for (const auto& cell : layer.cells)
            {
                auto* c = l->createNewChildElement ("cell");
                // An empty cell is written as a bare cell element, keeping its place in the layer.
                if (! cell.file.empty())
                {
                    c->setAttribute ("file", juce::String::fromUTF8 (cell.file.c_str()));
                    c->setAttribute ("name", juce::String::fromUTF8 (cell.displayName.c_str()));
                }
            }
        }
    }
    const auto text = root.toString();
    std::string why;
    // The path is taken as UTF-8, and the size passed is the UTF-8 byte count, not the character
    // count.
    if (OutputTarget::writeFile (juce::File (juce::String::fromUTF8 (path.c_str())), text.toRawUTF8(),
                                 text.getNumBytesAsUTF8(), why))
        return true;
    problem = "cannot write the mapping: " + why;
    return false;
}

bool MappingFile::read (const std::string& path, CSampleMapping& mapping, std::string& problem)
{
    const juce::File file (juce::String::fromUTF8 (path.c_str()));
    // A mapping lists a few thousand cells at most; anything far bigger is not one.
    if (file.getSize() > 64 * 1024 * 1024)
    {
        problem = "'" + path + "' is too big to be a mapping";
        return false;
    }
    const auto root = WholeXml::read (file, path, "kcitool-mapping", "a kcitool mapping", problem);
    if (root == nullptr)
        return false;
    MappingNumbers numbers;
    const auto readFloat = [&numbers] (const juce::XmlElement& element, const char* name, float& value) {
        return numbers.read (element, name, value);
    };

    // From here the caller's mapping is replaced; a number error found later still returns false,
    // with the mapping already filled.
    mapping = CSampleMapping();
    const int rate = root->getIntAttribute ("rate", 0);
    // A missing, zero or negative rate becomes 0.
    mapping.sampleRate = rate > 0 ? (unsigned int) rate : 0;
    const auto folder = file.getParentDirectory();
    // Samples without a file attribute are skipped; their names are made absolute from the
    // mapping's folder.
    for (const auto* s : root->getChildWithTagNameIterator ("sample"))
        if (s->getStringAttribute ("file").isNotEmpty())
            mapping.samples.push_back ({ utf8 (folder.getChildFile (s->getStringAttribute ("file")).getFullPathName()),
                                         utf8 (s->getStringAttribute ("name")) });
    for (const auto* a : root->getChildWithTagNameIterator ("articulation"))
    {
        MappedArticulation articulation;
        articulation.name = utf8 (a->getStringAttribute ("name"));
        // Release times count only as a pair: && skips maxRelease when minRelease fails, so a bad
        // min leaves max unread.
        articulation.hasReleaseTimes = readFloat (*a, "minRelease", articulation.minReleaseTime)
                                       && readFloat (*a, "maxRelease", articulation.maxReleaseTime);
        for (const auto* l : a->getChildWithTagNameIterator ("layer"))
        {
            MappedLayer layer;
            float velocity = 0.0f;
            layer.hasVelocity = readFloat (*l, "velocity", velocity);
            // A velocity is truncated and clamped, so 140.7 becomes 127 and -3 becomes 0;
            // hasVelocity records whether one was given.
            layer.velocity = juce::jlimit (0, 127, (int) velocity);
            layer.hasVolumes = readFloat (*l, "minVolume", layer.minVolume) && readFloat (*l, "maxVolume", layer.maxVolume);
            layer.hasReleaseTimes = readFloat (*l, "minRelease", layer.minReleaseTime)
                                    && readFloat (*l, "maxRelease", layer.maxReleaseTime);
            for (const auto* c : l->getChildWithTagNameIterator ("cell"))
            {
                MappedCell cell;
                const auto name = c->getStringAttribute ("file");
                // A cell without a file stays empty but still takes its position.
                if (name.isNotEmpty())
                {
                    cell.file = utf8 (folder.getChildFile (name).getFullPathName());
                    cell.displayName = utf8 (c->getStringAttribute ("name"));
                }
                layer.cells.push_back (cell);
            }
            articulation.layers.push_back (layer);
        }
        mapping.articulations.push_back (articulation);
    }
    // Number errors are reported only after the whole tree was read, naming the first bad
    // attribute.
    if (! numbers.bad.empty())
    {
        problem = "'" + path + "': " + numbers.bad;
        return false;
    }
    return true;
}
