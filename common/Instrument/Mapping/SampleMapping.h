#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/** A file that sounds together with a cell's own, at a gain of its own. */
struct MappedPart
{
    std::string file;
    float gain = 1.0f;
};

/** One cell of a layer: the audio file that fills it (empty: an empty cell) and the name the
    sample is shown and stored under. The other fields describe a sample made of the file
    rather than the file as it is: a stretch of it, a stereo pair of two mono files, a mix. */
struct MappedCell
{
    MappedCell() = default;
    MappedCell (std::string fileName, std::string name)
        : file (std::move (fileName)), displayName (std::move (name))
    {
    }

    std::string file;
    std::string displayName;
    /** The first frame kept and the last one (inclusive; -1: the file's end), in the file's frames. */
    int64_t startFrame = 0;
    int64_t endFrame = -1;
    /** The right channel's file when `file` is the left one of a stereo pair of mono files. */
    std::string rightFile;
    /** `file`'s gain in the sample (1: as recorded). */
    float gain = 1.0f;
    /** Files sounding together with `file`: the sample is the sum of all, each at its gain. */
    std::vector<MappedPart> mixedWith;

    /** True when the sample is the file as it is. */
    bool isWholeFile() const
    {
        return startFrame == 0 && endFrame < 0 && rightFile.empty() && gain == 1.0f && mixedWith.empty();
    }
};

/** One velocity layer. Values not given are computed when the instrument is built. */
struct MappedLayer
{
    std::vector<MappedCell> cells;
    /** Used to order layers that carry no velocity marker (lower first); -1 for none. */
    double orderKey = -1.0;
    bool hasVelocity = false;
    int velocity = 0;
    bool hasVolumes = false;
    float minVolume = 0.0f;
    float maxVolume = 0.0f;
    bool hasReleaseTimes = false;
    float minReleaseTime = 0.0f;
    float maxReleaseTime = 0.0f;
};

/** One articulation; layer 0 is the softest. */
struct MappedArticulation
{
    std::string name;
    std::vector<MappedLayer> layers;
    /** When true, the layers are put in order of their measured level (softest first) before
        the instrument is built: nothing in their names said which is louder. */
    bool orderByLevel = false;
    bool hasReleaseTimes = false;
    float minReleaseTime = 0.0f;
    float maxReleaseTime = 0.0f;
};

/**
    An instrument described by the files it is made of: what a folder, an SFZ file, a Hydrogen
    kit or an extracted mapping says, before any sample is read.
*/
class CSampleMapping
{
public:
    /** The rate the samples are to be held at; 0 when the source does not say. */
    unsigned int sampleRate = 0;
    std::vector<MappedArticulation> articulations;
    /** Files read before the cells', in this order, so that an extracted instrument gets its
        samples back in their own order. */
    std::vector<MappedCell> samples;

    /** Number of cells that name a file. */
    size_t fileCount() const;
    /** Every file named (the sample list's, then the cells'), each once, in the order named. */
    std::vector<std::string> files() const;
};
