#pragma once

#include <cstdint>
#include <string>

namespace juce
{
class InputStream;
}

/**
    A look at an audio file's headers before JUCE's readers see it. JUCE's readers trust what a
    header says: the WAV reader allocates an `inst`, `smpl`, `bext` or `cue ` chunk's declared
    length (4 GB from a 385-byte file), the AIFF reader loops over a `MARK` chunk's declared
    marker count whatever the chunk holds, and every reader reports as many frames as the header
    claims, delivering zeros for those the file does not have.

    The check walks the chunks of RIFF/RF64 WAV, AIFF/AIFF-C, FLAC and Ogg files, refuses a chunk
    that JUCE reads or allocates whose length runs past the bytes present, refuses marker and
    comment chunks whose entries do not fit, and works out how many frames the data present can
    hold at most. It reads only headers, by seeking: its cost does not grow with the audio.
*/
class CAudioFileCheck
{
public:
    enum class Kind
    {
        unknown,
        wav,
        aiff,
        flac,
        ogg
    };

    /** Checks the file in `in` from its start. True when JUCE may read it; otherwise `problem`
        says why, as a sentence for the user. */
    bool check (juce::InputStream& in);

    Kind kind = Kind::unknown;
    std::string problem;

    /** The most frames the file's audio data can hold (FLAC and Ogg: a generous bound from their
        smallest possible frames), and no more than the header claims where it claims a count. */
    uint64_t maxFrames = 0;
    /** WAV or AIFF: the header claims more audio than the file holds (a copy cut short). The
        frames present are read; the claim is not. */
    bool cutOff = false;

    /** Uncompressed integer PCM (WAV or AIFF): where the values lie, for widths that are not a
        whole number of bytes, which JUCE's readers miscount. */
    bool plainPcm = false;
    bool bigEndian = false;
    unsigned channels = 0;
    unsigned bitsPerSample = 0;
    unsigned bytesPerValue = 0; // the container of one value
    uint64_t dataOffset = 0;
    uint64_t dataBytes = 0; // present in the file, not as declared

    /** FLAC: the frames STREAMINFO states and the MD5 of the decoded values it gives (all
        zero when the encoder did not compute one). */
    uint64_t statedFrames = 0;
    unsigned char flacMd5[16] = {};

private:
    bool fail (const std::string& why);
    bool checkWav (juce::InputStream& in, bool rf64);
    bool checkAiff (juce::InputStream& in);
    bool checkFlac (juce::InputStream& in);
    bool checkOgg (juce::InputStream& in);
    bool checkMarkers (juce::InputStream& in, uint32_t length);
    bool checkComments (juce::InputStream& in, uint32_t length);

    int64_t size = 0;
};
