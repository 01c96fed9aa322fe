#pragma once

#include "DroppedFeatures.h"
#include "SampleMapping.h"

#include <map>
#include <string>
#include <vector>

/**
    Reads an SFZ file into a mapping: regions grouped by key into articulations (lowest key
    first), `lovel`/`hivel` ranges into layers, `seq_position` into cells, `ampeg_release`
    (with `ampeg_vel2release`) into release times, `amplitude`, `volume` and `amp_velcurve_N`
    into the layer volumes. What has no place in a ".kci" is collected in `dropped`.
*/
class SfzReader
{
public:
    bool read (const std::string& path, CSampleMapping& mapping, std::string& problem);

    DroppedFeatures dropped;

    /** One region's opcodes, the inherited ones included. */
    using Opcodes = std::map<std::string, std::string>;

    /** Splits SFZ text into regions (exposed for tests of the syntax). */
    static bool parseRegions (const std::string& text, std::vector<Opcodes>& regions, std::string& defaultPath,
                              std::string& problem);

    /** Turns regions into a mapping: the rules every sampler-region source shares. Sample paths
        are relative to `folder` (after `defaultPath`) unless absolute. On failure `problem`
        continues a sentence that starts with the source's name. */
    bool mapRegions (const std::vector<Opcodes>& regions, const std::string& folder, const std::string& defaultPath,
                     CSampleMapping& mapping, std::string& problem);

    /** A key number from a number or a note name ("c4" is 60, "f#3" 54); -1 when neither. */
    static int keyNumber (const std::string& text);
};
