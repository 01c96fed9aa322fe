#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <vector>

/** One release-time preset: the minimum and maximum release time of the top (loudest) and of
    the bottom (softest) layer. */
struct CRvgPreset
{
    std::string name;
    int elementIndex = 0; ///< position among the root's children; its list id is this + 1
    float maxVeloMin = 0.0f;
    float maxVeloMax = 0.0f;
    float minVeloMin = 0.0f;
    float minVeloMax = 0.0f;
};

/**
    The release-time preset file ("RVG_Ini.xml"): each child element of the root is a preset
    with a "name" and four number attributes. Reads it without any GUI, for the editor's preset
    list and for the command-line tool.
*/
class CRvgPresetFile
{
public:
    /** A preset file is a few lines of XML; anything far bigger is not one, and is not read whole. */
    static constexpr juce::int64 kMaxFileBytes = 1024 * 1024;

    /** The parsed document's root, or null when the file is missing, too big or not XML. */
    static std::unique_ptr<juce::XmlElement> Parse (const juce::File& file);

    /** The values of one preset element; a missing or unreadable number counts as 0. */
    static CRvgPreset FromElement (const juce::XmlElement& element, int elementIndex);

    /** Every named preset of the file, in document order; empty when the file cannot be read. */
    static std::vector<CRvgPreset> ReadNamed (const juce::File& file);

    /** The named preset called `name` (compared without regard to case); false when none is. */
    static bool Find (const std::vector<CRvgPreset>& presets, const std::string& name, CRvgPreset& found);
};
