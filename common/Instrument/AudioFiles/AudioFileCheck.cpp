#include "AudioFileCheck.h"

#include <algorithm>
#include <cstring>
#include <juce_core/juce_core.h>

namespace
{
/** The smallest FLAC frame: a 6-byte header (sync and flags, sizes, one-byte frame number,
    CRC-8), one constant subframe of at least 2 bytes, and the 2-byte CRC-16. */
constexpr uint64_t kSmallestFlacFrameBytes = 10;
/** FLAC's largest block, for a header that states none. */
constexpr uint64_t kLargestFlacBlock = 65535;
/** Frames one byte of an Ogg Vorbis file can stand for: a packet yields at most half of the
    largest Vorbis block (8192), and costs at least its own byte and a lacing byte. */
constexpr uint64_t kOggFramesPerByte = 2048;

std::string chunkName (const char* id)
{
    std::string name;
    for (int i = 0; i < 4; ++i)
        name += (id[i] >= 32 && id[i] < 127) ? id[i] : '?';
    return "'" + name + "'";
}

bool readId (juce::InputStream& in, char* id)
{
    return in.read (id, 4) == 4;
}

bool isId (const char* id, const char* name)
{
    return std::memcmp (id, name, 4) == 0;
}

/** An AIFF sample rate: an 80-bit extended float, as a whole number of Hz (0 when absurd). */
uint64_t extendedToRate (const unsigned char* bytes)
{
    const int exponent = ((bytes[0] & 0x7f) << 8 | bytes[1]) - 16383;
    uint64_t mantissa = 0;
    for (int i = 2; i < 10; ++i)
        mantissa = (mantissa << 8) | bytes[i];
    if ((bytes[0] & 0x80) != 0 || exponent < 0 || exponent > 31)
        return 0;
    return mantissa >> (63 - exponent);
}
} // namespace

bool CAudioFileCheck::fail (const std::string& why)
{
    problem = why;
    return false;
}

bool CAudioFileCheck::check (juce::InputStream& in)
{
    *this = CAudioFileCheck();
    size = in.getTotalLength();
    char id[4];
    if (size < 12 || ! in.setPosition (0) || ! readId (in, id))
        return fail ("not an audio file");
    if (isId (id, "RIFF") || isId (id, "RF64"))
        return checkWav (in, isId (id, "RF64"));
    if (isId (id, "FORM"))
        return checkAiff (in);
    if (isId (id, "fLaC") || std::memcmp (id, "ID3", 3) == 0)
        return checkFlac (in);
    if (isId (id, "OggS"))
        return checkOgg (in);
    return fail ("not an audio file");
}

//==============================================================================
bool CAudioFileCheck::checkWav (juce::InputStream& in, bool rf64)
{
    kind = Kind::wav;
    // JUCE walks the chunks up to the end the RIFF header states (RF64: its ds64 chunk).
    int64_t end = (int64_t) (uint32_t) in.readInt() + 8;
    char id[4];
    if (! readId (in, id) || ! isId (id, "WAVE"))
        return fail ("not an audio file");

    int64_t pos = 12;
    int64_t rf64DataLength = 0;
    if (rf64)
    {
        const bool isDs64 = readId (in, id) && isId (id, "ds64");
        const uint32_t length = (uint32_t) in.readInt();
        if (! isDs64 || length < 28 || length > (uint64_t) (size - 20))
            return fail ("the RF64 header is damaged");
        in.setPosition (20);
        end = in.readInt64() + 8;
        rf64DataLength = in.readInt64();
        pos = 20 + (int64_t) length + (length & 1);
    }

    bool haveFormat = false, haveData = false;
    unsigned format = 0, blockAlign = 0, jucebytesPerFrame = 0;
    uint64_t dataPresent = 0;
    const int64_t limit = std::min (end, size);
    // Every chunk moves on by at least its 8 header bytes: at most size / 8 passes.
    while (pos + 8 <= limit)
    {
        in.setPosition (pos);
        readId (in, id);
        const uint32_t length = (uint32_t) in.readInt();
        const int64_t body = pos + 8;
        const uint64_t present = (uint64_t) (size - body);
        int64_t next = body + (int64_t) length + (length & 1);

        // Chunks JUCE reads whole, or allocates its declared length for.
        static const char* const readWhole[] = { "fmt ", "bext", "smpl", "inst", "INST", "cue ",
                                                 "axml", "iXML", "LIST", "acid", "Trkn" };
        for (const char* name : readWhole)
            if (isId (id, name) && length > present)
                return fail ("the WAV " + chunkName (id) + " chunk is longer than the file");

        if (isId (id, "fmt "))
        {
            if (length < 16)
                return fail ("the WAV format chunk is damaged");
            format = (uint16_t) in.readShort();
            channels = (uint16_t) in.readShort();
            const uint32_t rate = (uint32_t) in.readInt();
            const uint32_t bytesPerSecond = (uint32_t) in.readInt();
            blockAlign = (uint16_t) in.readShort();
            bitsPerSample = (uint16_t) in.readShort();
            // JUCE's own frame size, by which it counts frames.
            if (bitsPerSample > 64 && rate != 0)
                jucebytesPerFrame = bytesPerSecond / rate;
            else
                jucebytesPerFrame = channels * bitsPerSample / 8;
            bool isFloat = format == 3;
            if (format == 0xfffe && length >= 40)
            {
                in.skipNextBytes (8); // extension size, valid bits, channel mask
                const uint32_t subFormat = (uint32_t) in.readInt();
                isFloat = subFormat == 3;
                if (subFormat != 1 && subFormat != 3)
                    return fail ("compressed WAV files are not supported");
            }
            else if (format != 1 && format != 3)
            {
                return fail ("compressed WAV files are not supported");
            }
            plainPcm = ! isFloat;
            haveFormat = true;
        }
        else if (isId (id, "data"))
        {
            const uint64_t declared = rf64 && rf64DataLength > 0 ? (uint64_t) rf64DataLength : length;
            if (rf64 && rf64DataLength > 0)
                next = body + rf64DataLength + (rf64DataLength & 1);
            dataOffset = (uint64_t) body;
            dataPresent = std::min<uint64_t> (declared, present);
            cutOff = declared > present;
            haveData = true;
        }
        if (next <= pos)
            break;
        pos = next;
    }

    if (! haveFormat)
        return fail ("the WAV file has no format chunk");
    if (! haveData)
        return fail ("the WAV file holds no audio data");
    dataBytes = dataPresent;
    maxFrames = jucebytesPerFrame > 0 ? dataPresent / jucebytesPerFrame : 0;

    if (bitsPerSample % 8 != 0)
    {
        // 12 or 20 bits in 2 or 3 bytes: JUCE counts bits / 8 bytes per frame and delivers
        // silence. The values are read from the data by their container instead.
        bytesPerValue = channels > 0 ? blockAlign / channels : 0;
        if (! plainPcm || bitsPerSample < 9 || bytesPerValue * 8 < bitsPerSample || bytesPerValue > 4 ||
            blockAlign != bytesPerValue * channels)
            return fail ("WAV samples of " + std::to_string (bitsPerSample) + " bits are not supported");
        maxFrames = dataPresent / blockAlign;
    }
    return true;
}

//==============================================================================
bool CAudioFileCheck::checkAiff (juce::InputStream& in)
{
    kind = Kind::aiff;
    bigEndian = true;
    const int64_t end = (int64_t) in.readIntBigEndian() + 8; // signed, as JUCE reads it
    char id[4];
    if (! readId (in, id) || ! (isId (id, "AIFF") || isId (id, "AIFC")))
        return fail ("not an audio file");

    bool haveFormat = false, isFloat = false;
    int64_t claimedFrames = 0;
    unsigned jucebytesPerFrame = 0;
    uint64_t dataPresent = 0;
    const int64_t limit = std::min (end, size);
    for (int64_t pos = 12; pos + 8 <= limit;)
    {
        in.setPosition (pos);
        readId (in, id);
        const uint32_t length = (uint32_t) in.readIntBigEndian();
        const int64_t body = pos + 8;
        const uint64_t present = (uint64_t) (size - body);

        static const char* const readWhole[] = { "COMM", "MARK", "COMT", "INST", "cate", "basc" };
        for (const char* name : readWhole)
            if (isId (id, name) && length > present)
                return fail ("the AIFF " + chunkName (id) + " chunk is longer than the file");

        if (isId (id, "COMM"))
        {
            if (length < 18)
                return fail ("the AIFF format chunk is damaged");
            channels = (uint16_t) in.readShortBigEndian();
            claimedFrames = in.readIntBigEndian();
            bitsPerSample = (uint16_t) in.readShortBigEndian();
            unsigned char rate[10];
            in.read (rate, 10);
            if (extendedToRate (rate) == 0)
                return fail ("the AIFF sample rate is damaged");
            jucebytesPerFrame = (channels * bitsPerSample) >> 3;
            bigEndian = true;
            if (length > 18)
            {
                readId (in, id);
                if (isId (id, "sowt"))
                    bigEndian = false;
                else if (isId (id, "fl32") || isId (id, "FL32"))
                    isFloat = true;
                else if (! isId (id, "NONE") && ! isId (id, "twos"))
                    return fail ("compressed AIFF-C files are not supported");
            }
            haveFormat = true;
        }
        else if (isId (id, "SSND"))
        {
            const uint32_t offset = (uint32_t) in.readIntBigEndian();
            dataOffset = (uint64_t) body + 8 + offset;
            const uint64_t chunkEnd = std::min<uint64_t> ((uint64_t) body + length, (uint64_t) size);
            dataPresent = chunkEnd > dataOffset ? chunkEnd - dataOffset : 0;
        }
        else if (isId (id, "MARK"))
        {
            if (! checkMarkers (in, length))
                return false;
        }
        else if (isId (id, "COMT"))
        {
            if (! checkComments (in, length))
                return false;
        }
        int64_t next = body + (int64_t) length;
        pos = next + (next & 1);
    }

    if (! haveFormat)
        return fail ("the AIFF file has no format chunk");
    dataBytes = dataPresent;
    plainPcm = ! isFloat;
    const uint64_t claimed = claimedFrames > 0 ? (uint64_t) claimedFrames : 0;
    maxFrames = jucebytesPerFrame > 0 ? std::min (claimed, dataPresent / jucebytesPerFrame) : 0;
    cutOff = maxFrames < claimed;

    if (bitsPerSample % 8 != 0)
    {
        // Like WAV: JUCE miscounts widths that are not whole bytes; the values sit in the top
        // bits of whole bytes.
        bytesPerValue = (bitsPerSample + 7) / 8;
        if (isFloat || bitsPerSample < 9 || bitsPerSample > 32 || channels == 0)
            return fail ("AIFF samples of " + std::to_string (bitsPerSample) + " bits are not supported");
        maxFrames = std::min (claimed, dataPresent / ((uint64_t) bytesPerValue * channels));
        cutOff = maxFrames < claimed;
    }
    return true;
}

bool CAudioFileCheck::checkMarkers (juce::InputStream& in, uint32_t length)
{
    // Each marker: identifier (2), position (4), a Pascal string padded to an even length.
    // JUCE reads as many as the count says, past the chunk and the file if need be.
    const unsigned count = (uint16_t) in.readShortBigEndian();
    uint64_t used = 2;
    for (unsigned i = 0; i < count; ++i)
    {
        if (used + 7 > length)
            return fail ("the AIFF marker chunk is damaged");
        in.skipNextBytes (6);
        const unsigned text = (uint8_t) in.readByte();
        used += 7 + text + ((text & 1) == 0 ? 1 : 0);
        if (used > length)
            return fail ("the AIFF marker chunk is damaged");
        in.skipNextBytes (text + ((text & 1) == 0 ? 1 : 0));
    }
    return true;
}

bool CAudioFileCheck::checkComments (juce::InputStream& in, uint32_t length)
{
    // Each comment: time stamp (4), marker (2), text length (2), the text padded to even.
    const unsigned count = (uint16_t) in.readShortBigEndian();
    uint64_t used = 2;
    for (unsigned i = 0; i < count; ++i)
    {
        if (used + 8 > length)
            return fail ("the AIFF comment chunk is damaged");
        in.skipNextBytes (6);
        const unsigned text = (uint16_t) in.readShortBigEndian();
        used += 8 + text + (text & 1);
        if (used > length)
            return fail ("the AIFF comment chunk is damaged");
        in.skipNextBytes (text + (text & 1));
    }
    return true;
}

//==============================================================================
bool CAudioFileCheck::checkFlac (juce::InputStream& in)
{
    kind = Kind::flac;
    int64_t pos = 0;
    unsigned char head[10];
    in.setPosition (0);
    if (in.read (head, 10) != 10)
        return fail ("the FLAC file is cut short");
    if (std::memcmp (head, "ID3", 3) == 0)
    {
        // An ID3v2 tag in front, which libFLAC skips: its size is four 7-bit bytes.
        const int64_t tagSize = (int64_t) (head[6] & 0x7f) << 21 | (head[7] & 0x7f) << 14 | (head[8] & 0x7f) << 7 |
                                (head[9] & 0x7f);
        pos = 10 + tagSize + ((head[5] & 0x10) != 0 ? 10 : 0);
    }
    char id[4];
    in.setPosition (pos);
    if (pos + 4 > size || ! readId (in, id) || ! isId (id, "fLaC"))
        return fail ("not an audio file");
    pos += 4;

    bool haveInfo = false, last = false;
    uint64_t totalFrames = 0, largestBlock = 0;
    while (! last)
    {
        if (pos + 4 > size)
            return fail ("the FLAC header is cut short");
        in.setPosition (pos);
        const unsigned type = (uint8_t) in.readByte();
        const uint32_t length = (uint32_t) ((uint8_t) in.readByte()) << 16 | (uint32_t) ((uint8_t) in.readByte()) << 8 |
                                (uint8_t) in.readByte();
        last = (type & 0x80) != 0;
        const int64_t body = pos + 4;
        if ((type & 0x7f) == 127 || length > (uint64_t) (size - body))
            return fail ("the FLAC header is damaged");
        if ((type & 0x7f) == 0)
        {
            if (length < 34)
                return fail ("the FLAC header is damaged");
            unsigned char info[34];
            in.read (info, 34);
            std::memcpy (flacMd5, info + 18, sizeof (flacMd5));
            largestBlock = (uint64_t) info[2] << 8 | info[3];
            channels = ((info[12] >> 1) & 7) + 1u;
            bitsPerSample = (((info[12] & 1u) << 4) | (info[13] >> 4)) + 1u;
            totalFrames = (uint64_t) (info[13] & 0x0f) << 32 | (uint64_t) info[14] << 24 | (uint64_t) info[15] << 16 |
                          (uint64_t) info[16] << 8 | info[17];
            haveInfo = true;
        }
        pos = body + length;
    }
    if (! haveInfo)
        return fail ("the FLAC header is damaged");
    // Without a stated length JUCE decodes the whole file once only to count its frames.
    if (totalFrames == 0)
        return fail ("the FLAC file does not state its length");
    if (largestBlock < 16)
        largestBlock = kLargestFlacBlock;
    const uint64_t audioBytes = (uint64_t) (size - pos);
    const uint64_t framesPossible = (audioBytes / kSmallestFlacFrameBytes) * largestBlock;
    maxFrames = std::min (totalFrames, framesPossible);
    statedFrames = totalFrames;
    dataOffset = (uint64_t) pos;
    dataBytes = audioBytes;
    return true;
}

bool CAudioFileCheck::checkOgg (juce::InputStream&)
{
    kind = Kind::ogg;
    // libogg and libvorbisfile check their pages themselves; what they report as the length
    // (the last page's position) is bounded here by what the bytes can hold.
    maxFrames = (uint64_t) size * kOggFramesPerByte;
    dataBytes = (uint64_t) size;
    return true;
}
