#pragma once

#include "DroppedFeatures.h"
#include "SampleFileFinder.h"
#include "SampleMapping.h"
#include "SfzText.h"

#include <map>
#include <string>
#include <vector>

/**
    Reads an SFZ file (with what it #includes and #defines) into a mapping: regions grouped by
    key into articulations (lowest key first; keys other than a kit's notes 36, 37, ... are told
    of, as they do not keep their notes), `lovel`/`hivel` ranges into layers,
    `seq_position` into cells, `offset`/`end` into the stretch of the sample played (an end at the
    file's last frame or past it is the whole file), two regions alike in what a ".kci" keeps but
    panned hard left and right into one stereo sample (one mono file panned both ways stays mono),
    regions of one key and velocity range playing the same sample into one cell, `ampeg_release`
    (with `ampeg_vel2release`) into release times, `amplitude`, `volume` and `amp_velcurve_N`
    into the layer volumes, `group_label` and `region_label` into names. A key that only a
    region without a sample names is an articulation without layers. A value an opcode
    cannot take refuses the file, naming its place. What has no place in a ".kci" is collected
    in `dropped`.
*/
class SfzReader
{
public:
    bool read (const std::string& path, CSampleMapping& mapping, std::string& problem);

    DroppedFeatures dropped;
    /** Finds sample files whose names differ by case; its notes tell which. */
    SampleFileFinder files;

    /** One region's opcodes, the inherited ones included. */
    using Opcodes = SfzOpcodes;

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

private:
    /** Where the opcodes of the regions being mapped were read (empty when they came from no text). */
    std::vector<SfzPlaces> places;
};
