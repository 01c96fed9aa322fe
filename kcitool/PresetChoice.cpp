#include "PresetChoice.h"

#include "RvgPresetFile.h"

std::string PresetChoice::presetFilePath()
{
#if JUCE_LINUX
    // There JUCE builds the executable's file from the start-up path, resolved against the
    // current working folder, which may have changed since; the running program's own path
    // does not move.
    const auto program = juce::File::getSpecialLocation (juce::File::hostApplicationPath);
#else
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
#endif
    return program.getParentDirectory().getChildFile ("RVG_Ini.xml").getFullPathName().toStdString();
}

bool PresetChoice::resolve (const std::string& name, CReleaseValues& values, std::string& problem)
{
    values = CReleaseValues();
    if (name.empty())
        return true;

    const juce::File file (presetFilePath());
    const auto presets = CRvgPresetFile::ReadNamed (file);
    CRvgPreset preset;
    if (! CRvgPresetFile::Find (presets, name, preset))
    {
        if (presets.empty())
            problem = "no presets could be read from " + file.getFullPathName().toStdString();
        else
        {
            problem = "no preset named '" + name + "'; the presets are:";
            for (const auto& p : presets)
                problem += " '" + p.name + "'";
        }
        return false;
    }
    values.topMin = preset.maxVeloMin;
    values.topMax = preset.maxVeloMax;
    values.bottomMin = preset.minVeloMin;
    values.bottomMax = preset.minVeloMax;
    return true;
}
