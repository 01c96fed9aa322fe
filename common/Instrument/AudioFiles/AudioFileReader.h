#pragma once

#include <cstdint>
#include <memory>
#include <string>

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
        when the file cannot be read; a file of no frames reads, with `frames` 0. */
    bool read (const char* path, uint32_t maxSeconds);

    std::unique_ptr<float[]> values;
    uint32_t frames = 0;
    int channels = 0;
    uint32_t sampleRate = 0;
    /** The file holds more than the `maxSeconds` that were read. */
    bool cutShort = false;
    std::string problem;

private:
    bool fail (const std::string& why);
};
