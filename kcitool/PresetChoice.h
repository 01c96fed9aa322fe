#pragma once

#include "ReleaseValues.h"

#include <string>

/** Finds the release times named by `--preset` in the preset file that ships beside the tool. */
class PresetChoice
{
public:
    /** The preset file: "RVG_Ini.xml" in the folder that holds the running program. */
    static std::string presetFilePath();

    /** The values of preset `name`; the editor's defaults when `name` is empty. False, with
        `problem` set, when the file has no such preset. */
    static bool resolve (const std::string& name, CReleaseValues& values, std::string& problem);
};
