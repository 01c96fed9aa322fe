#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace juce
{
class AudioFormatReader;
class File;
} // namespace juce
class CAudioFileCheck;

/**
    Reads an audio file (WAV, RF64, AIFF, AIFF-C, FLAC, Ogg Vorbis) into interleaved floats at
    full scale, the way a sample enters the pool. The headers are checked first
    (CAudioFileCheck), the reader is chosen by the file's content rather than its name, no more
    frames are read than the file's data holds, and every refusal says why in `problem`.
*/
class CAudioFileReader
{
public:
    /** Reads at most the first `maxSeconds` of the file at `path`. False, with `problem` set,
        when the file cannot be read; a file of no frames reads, with `frames` 0. One reader
        may read file after file; it keeps its buffers. */
    bool read (const char* path, uint32_t maxSeconds);
    /** The same values into `into` (resized, its memory reused from file to file, `values`
        left empty), and at most `maxFrames` frames. A FLAC or Ogg file is read whole (up to
        `maxSeconds`) whatever `maxFrames` says: only the whole file tells its trailing silence
        from frames it does not have, so a shorter read could give other values. */
    bool readInto (const char* path, uint32_t maxSeconds, uint64_t maxFrames, std::vector<float>& into);
    /** Takes `count` values (whole frames) read in order; false stops the reading. */
    using PieceSink = std::function<bool (const float* values, size_t count)>;
    /** What readInto reads, handed to `take` in order, a piece of exactly `pieceValues` values
        at a time but the last (a multiple of 2, so that pieces hold whole frames of one or two
        channels; a caller compressing in blocks makes it a multiple of the block);
        `frames`, `channels` and `sampleRate` are set before the first piece. A file read
        straight from its integer data (16- or 24-bit WAV, odd widths) goes through `buffer`
        a piece at a time, so that the values stay in the processor's cache between this
        reader and `take`; any other file is read whole into `buffer` and handed over at once.
        False when the file cannot be read, with `problem` set, or when `take` stopped it,
        with `problem` empty. */
    bool readPieces (const char* path, uint32_t maxSeconds, uint64_t maxFrames, size_t pieceValues,
                     std::vector<float>& buffer, const PieceSink& take);
    /** The headers only: true when `read` would get as far as reading the audio, with
        `frames` (before a FLAC or Ogg file's silent end is dropped), `channels` and
        `sampleRate` as it would find them. Reads no audio. */
    bool readHeader (const char* path, uint32_t maxSeconds);

    std::unique_ptr<float[]> values;
    uint32_t frames = 0;
    int channels = 0;
    uint32_t sampleRate = 0;
    /** The file holds more than the `maxSeconds` that were read. */
    bool cutShort = false;
    std::string problem;

private:
    /** What the headers said, for the read of the audio that follows. */
    struct Opened;

    /** The integers JUCE reads into, a piece at a time; kept from read to read. */
    std::vector<int> pieces;
    /** The bytes of integer data read without JUCE, a piece at a time; kept from read to read too. */
    std::vector<unsigned char> rawPieces;

    void clearResult();
    bool fail (const std::string& why);
    bool open (const char* path, uint32_t maxSeconds, uint64_t maxFrames, Opened& opened);
    /** Sets the result's rate, channels and cut from the opened file, and its `frameCount`. */
    void describe (const Opened& opened, int64_t frameCount);
    /** Reads the opened file's frames into `out` (frames × channels values) and drops a FLAC or
        Ogg file's silent end. */
    bool fill (Opened& opened, float* out);
};
