#include "RvgPresetList.h"

#include "RvgPresetFile.h"
#include "UserDialogs.h"

#include <iostream>

namespace
{
/** The preset file's parsed form, shared by every panel and read again only when the file
    changes: an open of a thousand articulations once parsed it a thousand times. It goes when
    JUCE shuts down: as a static it outlived JUCE's leak counters, which then reported its
    elements as leaked at every exit. */
struct PresetCache : juce::DeletedAtShutdown
{
    ~PresetCache() override { instance = nullptr; }

    juce::File file;
    juce::Time modified;
    juce::int64 size = -1;
    std::unique_ptr<juce::XmlElement> root;
    static inline PresetCache* instance = nullptr;
};

PresetCache& presetCache()
{
    if (PresetCache::instance == nullptr)
        PresetCache::instance = new PresetCache();
    return *PresetCache::instance;
}

/** Nesting depth of PresetWarningOnce, and whether one has warned. */
int presetWarningScopes = 0;
bool presetWarningGiven = false;

bool hasValues (const juce::XmlElement& preset, float maxVeloMin, float maxVeloMax, float minVeloMin, float minVeloMax)
{
    return (float)preset.getDoubleAttribute ("value_minVelo_max") == minVeloMax &&
           (float)preset.getDoubleAttribute ("value_minVelo_min") == minVeloMin &&
           (float)preset.getDoubleAttribute ("value_maxVelo_max") == maxVeloMax &&
           (float)preset.getDoubleAttribute ("value_maxVelo_min") == maxVeloMin;
}
} // namespace

RvgPresetList::PresetWarningOnce::PresetWarningOnce()
{
    if (presetWarningScopes++ == 0)
        presetWarningGiven = false;
}

RvgPresetList::PresetWarningOnce::~PresetWarningOnce()
{
    --presetWarningScopes;
}

std::unique_ptr<juce::XmlElement> RvgPresetList::load (const juce::File& file)
{
    if (!file.existsAsFile())
    {
        if (presetWarningScopes > 0 && presetWarningGiven)
            return nullptr;
        presetWarningGiven = true;
        UserDialogs::get().showMessage (juce::MessageBoxIconType::WarningIcon, "Instrument Editor",
                                        "Error! \n\rRVG_Ini.xml file not found! \n\rPlease contact support.");
        return nullptr;
    }

    auto& cache = presetCache();
    const auto modified = file.getLastModificationTime();
    const auto size = file.getSize();
    if (cache.file != file || cache.modified != modified || cache.size != size)
    {
        cache.file = file;
        cache.modified = modified;
        cache.size = size;
        cache.root = CRvgPresetFile::Parse (file);
    }
    if (cache.root == nullptr)
    {
        std::cout << "error while reading RVG preset XML file !" << std::endl;
        return nullptr;
    }
    return std::make_unique<juce::XmlElement> (*cache.root);
}

void RvgPresetList::fillMenu (const juce::XmlElement& root, juce::ComboBox& menu)
{
    for (int i = 0; i < root.getNumChildElements(); ++i)
    {
        const auto name = root.getChildElement (i)->getStringAttribute ("name");
        if (name.isNotEmpty())
            menu.addItem (name, i + 1);
    }
}

int RvgPresetList::findMatching (const juce::XmlElement& root, float maxVeloMin, float maxVeloMax, float minVeloMin,
                                 float minVeloMax)
{
    for (int i = 0; i < root.getNumChildElements(); ++i)
    {
        const auto* preset = root.getChildElement (i);
        if (preset->getStringAttribute ("name").isNotEmpty() &&
            hasValues (*preset, maxVeloMin, maxVeloMax, minVeloMin, minVeloMax))
            return i + 1;
    }
    return 0;
}
