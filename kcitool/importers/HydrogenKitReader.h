#pragma once

#include "DroppedFeatures.h"
#include "SampleFileFinder.h"
#include "SampleMapping.h"

#include <string>
#include <vector>

/**
    Reads a Hydrogen drum kit ("drumkit.xml") into a mapping: each instrument an articulation
    (one without a sample an empty one, unless no later instrument has a sample),
    its layers' velocity ranges the layers (lowest first), layers sharing a range the cells;
    ranges that overlap sound as Hydrogen plays them, by the first layer in the kit's order
    whose range holds the velocity.
    A layer's volume runs with velocity times the layer's gain and the instrument's volume, as
    Hydrogen plays it. The components of an instrument sound together, so an instrument of
    several has, for each velocity range, the mix of its components' layers (each at its
    component's and layer's gain) as its sample. What has no place in a ".kci" is collected in
    `dropped`. Text where a number belongs refuses the kit, naming the instrument.
*/
class HydrogenKitReader
{
public:
    /** `path` is the drumkit.xml or the kit's folder. */
    bool read (const std::string& path, CSampleMapping& mapping, std::string& problem);

    DroppedFeatures dropped;
    /** What the user should know of the kit as read, and what of it is left out. */
    std::vector<std::string> notes, warnings;
    /** Finds sample files whose names differ by case; its notes tell which. */
    SampleFileFinder files;
};
