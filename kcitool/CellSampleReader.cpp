/*
 * Turns a mapping cell into a sample in the instrument's pool. `read` sends whole-file cells
 * straight to `loadWaveToPool` and other cells to `readMade`. `readMade` reads each file as a
 * `Part` cut to the cell's stretch, mixes the parts into one float buffer and compresses it. It
 * converts the result to the pool's rate, adds it, and records its index under `describe`'s key so
 * an identical cell reuses it. Files that only join a cell and are missing become lines in
 * `warnings`, not failures.
 */
#include "CellSampleReader.h"

#include "AudioFileReader.h"
#include "InstrumentData.h"

#include <algorithm>
#include <juce_core/juce_core.h>

namespace
{
// A relative path is resolved against the current working directory, as the readers are expected
// to resolve it.
bool exists (const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str())).existsAsFile();
}

/** What makes a made sample what it is, so that a cell described twice finds it again. */
std::string describe (const MappedCell& cell)
{
    std::string text = cell.file + '\n' + std::to_string (cell.startFrame) + '\n' + std::to_string (cell.endFrame) +
                       '\n' + cell.rightFile + '\n' + std::to_string (cell.gain);
    // Each part's file and gain go into the key, so the same mix at other gains makes a separate
    // sample.
    for (const auto& part : cell.mixedWith)
        text += '\n' + part.file + '\n' + std::to_string (part.gain);
    return text;
}

/** One file of a made sample, read and cut to the cell's stretch. */
struct Part
{
    CAudioFileReader audio;
    // `first` and `frames` are the cell's stretch within `audio`, already clamped to the file's
    // length.
    uint32_t first = 0, frames = 0;
    float gain = 1.0f;
};

bool readPart (const std::string& file, const MappedCell& cell, float gain, Part& part, std::string& problem)
{
    if (! part.audio.read (file.c_str(), CWaveData::kMaxSecondsLoaded))
    {
        problem = "cannot read the sample '" + file + "': " + part.audio.problem;
        return false;
    }
    const int64_t total = part.audio.frames;
    // An empty file passes this test and gets zero frames below; `readMade` refuses a sample whose
    // parts all hold none.
    if (cell.startFrame >= total && total > 0)
    {
        problem = "the sample '" + file + "' has " + std::to_string (total) + " frames; it cannot start at frame " +
                  std::to_string (cell.startFrame);
        return false;
    }
    // A stretch that runs past the end is cut at the end, as players do.
    const int64_t last = cell.endFrame < 0 ? total - 1 : std::min<int64_t> (cell.endFrame, total - 1);
    // For example, 1000 frames with start 100 and end 2000 give last 999, first 100 and 900
    // frames; end -1 means up to the file's end.
    part.first = (uint32_t) std::max<int64_t> (0, cell.startFrame);
    part.frames = (uint32_t) std::max<int64_t> (0, last - part.first + 1);
    part.gain = gain;
    return true;
}
} // namespace

CellSampleReader::CellSampleReader (CInstrument& target) : instrument (target) {}

CellSampleReader::Result CellSampleReader::read (const MappedCell& cell, unsigned long& index, std::string& problem)
{
    // When the cell's own file is missing, the first present part of its mix takes its place. The
    // cell is only reported missing when no file of the mix exists.
    if (! exists (cell.file))
    {
        // In a mix, the files that are there still sound.
        const auto present = std::find_if (cell.mixedWith.begin(), cell.mixedWith.end(),
                                           [] (const MappedPart& part) { return exists (part.file); });
        if (present == cell.mixedWith.end())
        {
            problem = cell.file;
            return Result::missing;
        }
        warnings.push_back ("the sample '" + cell.file + "' does not exist: it is left out of its mix");
        MappedCell rest = cell;
        rest.file = present->file;
        rest.gain = present->gain;
        // The erased position is taken from `cell`'s iterator; the copy in `rest` has the same
        // order, so the same part goes.
        rest.mixedWith.erase (rest.mixedWith.begin() + (present - cell.mixedWith.begin()));
        // Recursing cannot loop: `rest.file` exists, so this call goes straight on to reading.
        return read (rest, index, problem);
    }
    if (! cell.isWholeFile())
        return readMade (cell, index, problem);
    if (instrument.loadWaveToPool (cell.file.c_str(), index))
        return Result::read;
    problem = "cannot read the sample '" + cell.file + "'";
    if (! instrument.lastError.empty())
        problem += ": " + instrument.lastError;
    return Result::failed;
}

CellSampleReader::Result CellSampleReader::readMade (const MappedCell& cell, unsigned long& index, std::string& problem)
{
    // A hit returns the earlier index without reading any file or adding a wave.
    const std::string key = describe (cell);
    const auto known = made.find (key);
    if (known != made.end())
    {
        index = known->second;
        return Result::read;
    }

    std::vector<std::unique_ptr<Part>> parts;
    const auto add = [&] (const std::string& file, float gain)
    {
        parts.push_back (std::make_unique<Part>());
        return readPart (file, cell, gain, *parts.back(), problem);
    };
    // Order matters below: the own file is `parts[0]`, and when a pair is present its right side
    // is `parts[1]`.
    if (! add (cell.file, cell.gain))
        return Result::failed;
    bool pair = false;
    if (! cell.rightFile.empty())
    {
        pair = exists (cell.rightFile);
        if (! pair)
            warnings.push_back ("the sample '" + cell.rightFile + "' does not exist: '" + cell.file +
                                "' is used alone, as mono");
        else if (! add (cell.rightFile, cell.gain))
            return Result::failed;
    }
    for (const auto& mixed : cell.mixedWith)
    {
        if (! exists (mixed.file))
        {
            warnings.push_back ("the sample '" + mixed.file + "' does not exist: it is left out of the mix with '" +
                                cell.file + "'");
            continue;
        }
        if (! add (mixed.file, mixed.gain))
            return Result::failed;
    }

    // Every part must share the first file's rate; the mix is made at that rate and only then
    // converted to the pool's.
    const uint32_t rate = parts.front()->audio.sampleRate;
    int channels = pair ? 2 : 1;
    uint32_t frames = 0;
    for (const auto& part : parts)
    {
        if (part->audio.sampleRate != rate)
        {
            problem = "the files mixed with '" + cell.file + "' do not share its sample rate of " +
                      std::to_string (rate) + " Hz";
            return Result::failed;
        }
        // A stereo file in a mono cell raises the sample to its channel count.
        channels = std::max (channels, part->audio.channels);
        // The longest part sets the length; shorter parts add nothing past their end.
        frames = std::max (frames, part->frames);
    }
    if (frames == 0)
    {
        problem = "the sample '" + cell.file + "' holds no audio frames in the stretch asked for";
        return Result::failed;
    }

    // Each file adds to the channels it sounds in: the left and right sides of a pair to their
    // own, a mono file to both channels of a stereo sample.
    auto values = std::make_unique<float[]> ((size_t) frames * (size_t) channels);
    // `make_unique<float[]>` zero-fills the buffer, which the `+=` below depends on.
    for (size_t p = 0; p < parts.size(); ++p)
    {
        const auto& part = *parts[p];
        const int from = part.audio.channels;
        const bool rightSide = pair && p == 1;
        for (uint32_t f = 0; f < part.frames; ++f)
        {
            const float* in = part.audio.values.get() + (size_t) (part.first + f) * (size_t) from;
            float* out = values.get() + (size_t) f * (size_t) channels;
            // Each side of a pair gives only its first channel to its own channel. Other parts
            // give channel c from input channel min(c, from-1), so a mono file feeds every
            // channel.
            if (pair && p < 2)
                out[rightSide ? 1 : 0] += part.gain * in[0];
            else
                for (int c = 0; c < channels; ++c)
                    out[c] += part.gain * in[std::min (c, from - 1)];
        }
    }

    auto wave = std::make_unique<CWaveData>();
    wave->floatData = values.release();
    wave->sampleRate = rate;
    wave->channelsCount = channels;
    wave->stereo = channels == 2;
    wave->framesCount = frames;
    wave->samplesCount = frames * (uint32_t) channels;
    std::string reason;
    if (! wave->compressFloatData())
        reason = "the sample is too long to store";
    else if (wave->sampleRate != instrument.wavePool.sampleRate &&
             ! instrument.rateConverters.ConvertWave (*wave, rate, instrument.wavePool.sampleRate, &reason))
        reason = reason.empty() ? "its rate cannot be converted" : reason;
    if (! reason.empty())
    {
        problem = "cannot make the sample of '" + cell.file + "': " + reason;
        return Result::failed;
    }
    // The key is stored only after the wave is in the pool, so a failed cell is tried again the
    // next time it appears.
    index = instrument.wavePool.AddWaveData (wave.release());
    made[key] = index;
    return Result::read;
}
