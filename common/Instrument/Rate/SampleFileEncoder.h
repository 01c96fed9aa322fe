#pragma once

#include "AudioFileReader.h"
#include "ConverterCache.h"
#include "WaveEncoder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CWaveData;

/**
    Makes from an audio file the compressed stream that CInstrument::loadWaveToPool puts into a
    pool at `rate`, bit for bit, and the level CWaveLevel measures on it, without a pool: the
    stream stays here until the next file. Its buffers and converters are kept from file to
    file, so a packer that streams a folder of samples through a few of these (one per sample
    in flight) writes memory it has touched before instead of fresh pages, and its memory does
    not grow with the folder.
*/
class CSampleFileEncoder
{
public:
    CSampleFileEncoder();
    ~CSampleFileEncoder();

    CSampleFileEncoder (const CSampleFileEncoder&) = delete;
    CSampleFileEncoder& operator= (const CSampleFileEncoder&) = delete;

    /** Reads, compresses and converts the file at `path`, and measures its level. False, with
        `reason` in the words loadWaveToPool uses for the same file, when it cannot; the
        stream is then not one to use. */
    bool encode (const char* path, uint32_t rate, std::string& reason);
    /** Only the level that `encode` would measure, from as much of the file's start as the
        measurement needs (through the rate conversion where there is one). */
    bool measureLevel (const char* path, uint32_t rate, std::string& reason);
    /** What `encode` would refuse that the headers tell (an unreadable header, no frames, a
        conversion that cannot be done), reading no audio. */
    bool checkHeader (const char* path, uint32_t rate, std::string& reason);

    /** The last encoded stream: ReplyBits() bits in floor(bits / 8) + 1 bytes, followed by
        kStreamPadding zero bytes. */
    const unsigned char* ReplyStream() const;
    uint32_t ReplyBits() const;
    uint32_t ReplySamplesCount() const { return samplesCount; }
    bool IsStereo() const { return stereo; }
    float ReplyLevel() const { return level; }

private:
    /** `encode` from at most `maxFrames` frames of the file. */
    bool encodeFrames (const char* path, uint32_t rate, uint64_t maxFrames, std::string& reason);

    CAudioFileReader reader;
    std::vector<float> values;
    CWaveEncoder encoder;
    CConverterCache converters;
    /** A file at another rate: its wave, converted, whose stream is the result. */
    std::unique_ptr<CWaveData> converted;
    uint32_t samplesCount = 0;
    bool stereo = false;
    float level = 0.0f;
};
