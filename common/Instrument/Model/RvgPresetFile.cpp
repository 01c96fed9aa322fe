/*
 * Reads release-time presets from an XML file through JUCE: Parse loads the root under a size
 * limit, ReadNamed turns each named child into a CRvgPreset through FromElement, and Find picks
 * one of those by name.
 */
#include "RvgPresetFile.h"

std::unique_ptr<juce::XmlElement> CRvgPresetFile::Parse (const juce::File& file)
{
    // A missing file or one over 1 MB returns null before XmlDocument reads anything.
    if (! file.existsAsFile() || file.getSize() > kMaxFileBytes)
        return nullptr;
    return juce::XmlDocument (file).getDocumentElement (false);
}

CRvgPreset CRvgPresetFile::FromElement (const juce::XmlElement& element, int elementIndex)
{
    CRvgPreset preset;
    preset.name = element.getStringAttribute ("name").toStdString();
    preset.elementIndex = elementIndex;
    preset.maxVeloMin = (float) element.getDoubleAttribute ("value_maxVelo_min");
    preset.maxVeloMax = (float) element.getDoubleAttribute ("value_maxVelo_max");
    preset.minVeloMin = (float) element.getDoubleAttribute ("value_minVelo_min");
    preset.minVeloMax = (float) element.getDoubleAttribute ("value_minVelo_max");
    return preset;
}

std::vector<CRvgPreset> CRvgPresetFile::ReadNamed (const juce::File& file)
{
    std::vector<CRvgPreset> presets;
    const auto root = Parse (file);
    if (root == nullptr)
        return presets;
    for (int i = 0; i < root->getNumChildElements(); ++i)
    {
        const auto* element = root->getChildElement (i);
        // Unnamed children are skipped, but elementIndex keeps the child's position among all
        // children, so the indices can have gaps.
        if (element->getStringAttribute ("name").isNotEmpty())
            presets.push_back (FromElement (*element, i));
    }
    return presets;
}

bool CRvgPresetFile::Find (const std::vector<CRvgPreset>& presets, const std::string& name, CRvgPreset& found)
{
    // The first match wins when two presets share a name up to case; `found` is left untouched
    // when none matches.
    for (const auto& preset : presets)
        if (juce::String (preset.name).equalsIgnoreCase (juce::String (name)))
        {
            found = preset;
            return true;
        }
    return false;
}
