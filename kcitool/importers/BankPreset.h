#pragma once

#include "DroppedFeatures.h"
#include "SfzReader.h"

#include <string>
#include <vector>

/** One playable unit of a sampler bank (an SF2 preset, a DLS or GIG instrument) as SFZ-style
    regions. Until its samples are written, each region's `sample` holds the reader's key for
    the sample it plays. */
struct BankPreset
{
    int bank = 0;
    int program = 0;
    std::string name;
    std::vector<SfzReader::Opcodes> regions;
    /** What its regions hold that an instrument cannot: told only when the preset is imported. */
    DroppedFeatures dropped;
};
