#include "AudioFileReader.h"

#include "AudioFileCheck.h"
#include "Md5.h"
#include "OggPages.h"
#include "PcmWords.h"
#include "SampleRateRange.h"

#include <algorithm>
#include <cstring>
#include <juce_audio_formats/juce_audio_formats.h>
#include <vector>

namespace
{
/** Frames read from a reader at a time: the temporary integer buffers stay small. */
constexpr int kReadPieceFrames = 65536;

/** Bytes the readers get from the system at a time. JUCE's WAV reader asks its stream for
    5760 bytes at a time; from an unbuffered file that is a system call each, 186000 for 1 GB,
    a fifth of a pack's system time. Below glibc's 128 kB threshold for a mapping of its own,
    so the buffer of one file takes the freed memory of the last instead of fresh pages. */
constexpr int kReadBufferBytes = 64 * 1024;

const char* formatNameFor (CAudioFileCheck::Kind kind)
{
    switch (kind)
    {
        case CAudioFileCheck::Kind::wav: return "WAV file";
        case CAudioFileCheck::Kind::aiff: return "AIFF file";
        case CAudioFileCheck::Kind::flac: return "FLAC file";
        case CAudioFileCheck::Kind::ogg: return "Ogg-Vorbis file";
        case CAudioFileCheck::Kind::unknown: break;
    }
    return "";
}

/** The reader for what the file is, whatever its name says: AIFF content named ".wav" or
    ".aifc", and FLAC named ".wav", are found in real sample kits. The reader of the file's
    extension is tried first, then every registered format, and only the one for the content
    that the header check saw is accepted. */
std::unique_ptr<juce::AudioFormatReader> createReaderByContent (juce::AudioFormatManager& formats,
                                                                const juce::File& file, CAudioFileCheck::Kind kind)
{
    const juce::String wanted (formatNameFor (kind));
    std::vector<juce::AudioFormat*> order;
    if (auto* byExtension = formats.findFormatForFileExtension (file.getFileExtension()))
        order.push_back (byExtension);
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        if (std::find (order.begin(), order.end(), formats.getKnownFormat (i)) == order.end())
            order.push_back (formats.getKnownFormat (i));

    for (auto* format : order)
    {
        if (format->getFormatName() != wanted)
            continue;
        auto stream = file.createInputStream();
        if (stream == nullptr)
            return nullptr;
        std::unique_ptr<juce::AudioFormatReader> reader (
            format->createReaderFor (new juce::BufferedInputStream (stream.release(), kReadBufferBytes, true), true));
        if (reader != nullptr)
            return reader;
    }
    return nullptr;
}

/** Whether `check`'s file is read by readIntegerValues rather than JUCE: values whose width
    is not a whole number of bytes (which JUCE's readers miscount), and 16- or 24-bit
    little-endian WAV data, all of whose channels are read (a pack reads gigabytes of it, and
    JUCE would copy it into integers first). */
bool readsIntegerValues (const CAudioFileCheck& check, int channelCount, unsigned readerBits)
{
    if (check.bytesPerValue != 0)
        return true;
    return check.kind == CAudioFileCheck::Kind::wav && check.plainPcm && ! check.bigEndian
           && (check.bitsPerSample == 16 || check.bitsPerSample == 24) && readerBits == check.bitsPerSample
           && check.channels == (unsigned) channelCount;
}

/** Reads integer PCM straight from the data, a piece of `pieceFrames` at a time: each value
    at the top of its container (of `bytesPerValue` bytes, else of whole bytes), as the float
    JUCE's integers give (PcmWords). Each piece goes into `out` one after the other, or, with a
    `take`, each into the start of `out` and then to `take`, which may stop the reading. */
bool readIntegerValues (const juce::File& file, const CAudioFileCheck& check, uint64_t frames, size_t pieceFrames,
                        float* out, std::vector<unsigned char>& bytes, const CAudioFileReader::PieceSink* take)
{
    juce::FileInputStream in (file);
    if (in.failedToOpen() || ! in.setPosition ((juce::int64) check.dataOffset))
        return false;
    const unsigned width = check.bytesPerValue != 0 ? check.bytesPerValue : check.bitsPerSample / 8;
    const size_t frameBytes = (size_t) width * check.channels;
    const bool plain = check.bytesPerValue == 0 && ! check.bigEndian;
    bytes.resize (std::max (bytes.size(), pieceFrames * frameBytes));
    for (uint64_t done = 0; done < frames;)
    {
        const size_t n = (size_t) std::min<uint64_t> (frames - done, pieceFrames);
        if (in.read (bytes.data(), (int) (n * frameBytes)) != (int) (n * frameBytes))
            return false;
        const size_t values = n * check.channels;
        const unsigned char* v = bytes.data();
        if (plain && width == 2)
            PcmWords::fromLittleEndian16 (v, values, out);
        else if (plain && width == 3)
            PcmWords::fromLittleEndian24 (v, values, out);
        else
            for (size_t i = 0; i < values; ++i, v += width)
            {
                uint32_t word = 0;
                for (unsigned b = 0; b < width; ++b)
                    word |= (uint32_t) v[check.bigEndian ? b : width - 1 - b] << (24 - 8 * b);
                out[i] = PcmWords::fromWord ((int32_t) word);
            }
        if (take != nullptr)
        {
            if (! (*take) (out, values))
                return false;
        }
        else
        {
            out += values;
        }
        done += n;
    }
    return true;
}

/** True when a FLAC file that decoded to zeros is silence indeed: every frame it states was
    decoded and its MD5 of the decoded values (little-endian, whole bytes per value) is that of
    zeros. A damaged or cut file decodes to zeros where it fails, and its MD5 then differs. */
bool isWholeFlacSilence (const CAudioFileCheck& check, int64_t frames)
{
    static const unsigned char unset[16] = {};
    if ((uint64_t) frames != check.statedFrames || std::memcmp (check.flacMd5, unset, 16) == 0)
        return false;
    uint64_t bytes = (uint64_t) frames * check.channels * ((check.bitsPerSample + 7) / 8);
    static const unsigned char zeros[4096] = {};
    CMd5 md5;
    for (; bytes > 0; bytes -= std::min<uint64_t> (bytes, sizeof (zeros)))
        md5.update (zeros, (size_t) std::min<uint64_t> (bytes, sizeof (zeros)));
    return std::memcmp (md5.finish().data(), check.flacMd5, 16) == 0;
}

/** True when a FLAC or Ogg file that decoded to zeros is a sound file of silence. */
bool isWholeSilence (const juce::File& file, const CAudioFileCheck& check, int64_t frames)
{
    if (check.kind == CAudioFileCheck::Kind::flac)
        return isWholeFlacSilence (check, frames);
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return false;
    juce::BufferedInputStream buffered (stream.release(), 65536, true);
    return COggPages::intact (buffered);
}
} // namespace

void CAudioFileReader::clearResult()
{
    values.reset();
    frames = 0;
    channels = 0;
    sampleRate = 0;
    problem.clear();
}

bool CAudioFileReader::fail (const std::string& why)
{
    problem = why;
    return false;
}

struct CAudioFileReader::Opened
{
    juce::File file;
    CAudioFileCheck check;
    juce::AudioFormatManager formats;
    std::unique_ptr<juce::AudioFormatReader> reader;
    int channelCount = 0;
    uint32_t rate = 0;
    int64_t frameCount = 0;
    /** The file holds more than the frames read: it was cut to the time limit. */
    bool cutShort = false;
};

bool CAudioFileReader::read (const char* filePath, uint32_t maxSeconds)
{
    clearResult();
    Opened opened;
    if (!open (filePath, maxSeconds, UINT64_MAX, opened))
        return false;
    std::unique_ptr<float[]> samples (new float[(size_t)opened.frameCount * (size_t)opened.channelCount]());
    if (!fill (opened, samples.get()))
        return false;
    values = std::move (samples);
    return true;
}

bool CAudioFileReader::readInto (const char* filePath, uint32_t maxSeconds, uint64_t maxFrames,
                                 std::vector<float>& into)
{
    clearResult();
    Opened opened;
    if (!open (filePath, maxSeconds, maxFrames, opened))
        return false;
    into.resize ((size_t)opened.frameCount * (size_t)opened.channelCount);
    return fill (opened, into.data());
}

bool CAudioFileReader::readPieces (const char* filePath, uint32_t maxSeconds, uint64_t maxFrames, size_t pieceValues,
                                   std::vector<float>& buffer, const PieceSink& take)
{
    clearResult();
    Opened opened;
    if (!open (filePath, maxSeconds, maxFrames, opened))
        return false;
    const int channelCount = opened.channelCount;
    if (readsIntegerValues (opened.check, channelCount, opened.reader->bitsPerSample))
    {
        describe (opened, opened.frameCount);
        const size_t pieceFrames = std::max<size_t> (1, pieceValues / 2) * 2 / (size_t) channelCount;
        buffer.resize (std::max (buffer.size(), pieceFrames * (size_t) channelCount));
        bool stopped = false;
        const PieceSink counted = [&] (const float* values, size_t count)
        {
            stopped = ! take (values, count);
            return ! stopped;
        };
        if (readIntegerValues (opened.file, opened.check, (uint64_t) opened.frameCount, pieceFrames, buffer.data(),
                               rawPieces, &counted))
            return true;
        return stopped ? false : fail ("the file's audio data cannot be read");
    }
    buffer.resize ((size_t) opened.frameCount * (size_t) channelCount);
    if (!fill (opened, buffer.data()))
        return false;
    return take (buffer.data(), (size_t) frames * (size_t) channelCount);
}

bool CAudioFileReader::readHeader (const char* filePath, uint32_t maxSeconds)
{
    clearResult();
    Opened opened;
    if (!open (filePath, maxSeconds, UINT64_MAX, opened))
        return false;
    describe (opened, opened.frameCount);
    return true;
}

bool CAudioFileReader::open (const char* filePath, uint32_t maxSeconds, uint64_t maxFrames, Opened& opened)
{
    const auto refuse = [this] (const std::string& why) { return fail (why); };
    if (filePath == nullptr || filePath[0] == 0)
        return refuse ("no file was given");

    // getChildFile keeps absolute paths as they are and resolves relative ones against the
    // working folder, where juce::File's own constructor would refuse them.
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (filePath));
    if (file.isDirectory())
        return refuse ("it is a folder, not an audio file");
    if (! file.existsAsFile())
        return refuse ("the file does not exist");

    CAudioFileCheck& check = opened.check;
    {
        auto stream = file.createInputStream();
        if (stream == nullptr)
            return refuse ("the file cannot be opened");
        juce::BufferedInputStream buffered (stream.release(), 65536, true);
        if (! check.check (buffered))
            return refuse (check.problem);
    }

    opened.formats.registerBasicFormats();
    opened.reader = createReaderByContent (opened.formats, file, check.kind);
    auto& reader = opened.reader;
    if (reader == nullptr)
        return refuse ("the file's audio format is damaged or not supported");

    const int channelCount = (int) reader->numChannels;
    const unsigned bits = reader->bitsPerSample;
    if (channelCount < 1)
        return refuse ("the file has no channels");
    if (channelCount > 2)
        return refuse ("more than two channels");
    if (bits > 32)
        return refuse ("more than 32 bits per sample");

    const double readerRate = reader->sampleRate;
    if (! (readerRate >= (double) SampleRateRange::kMinSampleRate && readerRate < (double) SampleRateRange::kMaxSampleRate + 1.0))
        return refuse ("the sample rate of " + juce::String (readerRate, 0).toStdString() + " Hz is outside " +
                       std::to_string (SampleRateRange::kMinSampleRate) + " Hz to " + std::to_string (SampleRateRange::kMaxSampleRate) + " Hz");
    const uint32_t rate = (uint32_t) readerRate;

    // The header's count, but never more than the data present can hold (a cut file would
    // otherwise gain zero frames), and the first `maxSeconds` only.
    // JUCE's count is wrong for widths that are not whole bytes; the check's is right.
    const bool wholeBytes = check.bytesPerValue == 0;
    const int64_t claimed = wholeBytes ? std::max<int64_t> (0, reader->lengthInSamples)
                                       : (int64_t) std::min<uint64_t> (check.maxFrames, 1ull << 40);
    int64_t frameCount = std::min<int64_t> (claimed, (int64_t) std::min<uint64_t> (check.maxFrames, 1ull << 40));
    const bool longer = frameCount > (int64_t) maxSeconds * rate;
    frameCount = std::min<int64_t> (frameCount, (int64_t) maxSeconds * rate);
    if (frameCount == 0 && claimed > 0)
        return refuse ("the file holds no audio data");
    // Compressed files are read whole: their silent end is known only at their end (fill).
    const bool compressed = check.kind == CAudioFileCheck::Kind::flac || check.kind == CAudioFileCheck::Kind::ogg;
    if (!compressed)
        frameCount = std::min<int64_t> (frameCount, (int64_t)std::min<uint64_t> (maxFrames, 1ull << 40));

    opened.file = file;
    opened.channelCount = channelCount;
    opened.rate = rate;
    opened.frameCount = frameCount;
    opened.cutShort = longer;
    return true;
}

bool CAudioFileReader::fill (Opened& opened, float* samples)
{
    const auto refuse = [this] (const std::string& why) { return fail (why); };
    const CAudioFileCheck& check = opened.check;
    auto& reader = opened.reader;
    const int channelCount = opened.channelCount;
    int64_t frameCount = opened.frameCount;

    if (readsIntegerValues (check, channelCount, reader->bitsPerSample))
    {
        if (!readIntegerValues (opened.file, check, (uint64_t)frameCount, kReadPieceFrames, samples, rawPieces, nullptr))
            return refuse ("the file's audio data cannot be read");
    }
    else
    {
        // Kept from file to file: a reader that reads many files writes no fresh memory here.
        const size_t pieceFrames = (size_t)std::min<int64_t> (frameCount, kReadPieceFrames);
        pieces.resize (std::max (pieces.size(), pieceFrames * (size_t)channelCount));
        int* destinations[2] = {pieces.data(), pieces.data() + pieceFrames};
        const bool floatSource = reader->usesFloatingPointData;
        for (int64_t start = 0; start < frameCount;)
        {
            const int n = (int) std::min<int64_t> (frameCount - start, kReadPieceFrames);
            if (! reader->read (destinations, channelCount, start, n, false))
                return refuse ("the file's audio data cannot be read");
            for (int c = 0; c < channelCount; ++c)
            {
                const int* source = destinations[c];
                float* out = samples + (size_t)start * (size_t)channelCount + (size_t)c;
                for (int j = 0; j < n; ++j, out += channelCount)
                {
                    if (floatSource)
                        std::memcpy (out, source + j, sizeof (float));
                    else
                        // JUCE puts the file's bits at the top of the word: full 32-bit scale.
                        *out = PcmWords::fromWord (source[j]);
                }
            }
            start += n;
        }
    }

    if (check.kind == CAudioFileCheck::Kind::flac || check.kind == CAudioFileCheck::Kind::ogg)
    {
        // JUCE's FLAC and Ogg readers fill what they cannot decode with zeros and still report
        // success, so silence at the end cannot be told from frames the file does not have.
        // It is dropped; a file that decodes to nothing but silence is kept whole only when the
        // file shows it is intact (FLAC's MD5 of its values, Ogg's page checksums).
        int64_t kept = frameCount;
        while (kept > 0)
        {
            const float* frame = samples + (size_t)(kept - 1) * (size_t)channelCount;
            if (frame[0] != 0.0f || (channelCount == 2 && frame[1] != 0.0f))
                break;
            --kept;
        }
        if (kept == 0 && frameCount > 0 && ! isWholeSilence (opened.file, check, frameCount))
            return refuse ("the file's audio data is damaged or silent");
        if (kept > 0)
            frameCount = kept;
    }

    describe (opened, frameCount);
    return true;
}

void CAudioFileReader::describe (const Opened& opened, int64_t frameCount)
{
    sampleRate = opened.rate;
    channels = opened.channelCount;
    frames = (uint32_t) frameCount;
    cutShort = opened.cutShort;
}
