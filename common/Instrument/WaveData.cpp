#include "WaveData.h"

#include "AudioFileReader.h"
#include "BlockCodec.h"
#include "InstrumentFileBytes.h"
#include "RateConverter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <juce_audio_formats/juce_audio_formats.h>
#include <limits>
#include <memory>
#include <vector>

namespace
{
inline uint32_t clampToU32 (unsigned long value)
{
    return (uint32_t)std::min<unsigned long long> (value, std::numeric_limits<uint32_t>::max());
}
} // namespace

using namespace BlockCodec;

//==============================================================================
CWaveData::CWaveData() = default;

CWaveData::CWaveData (const char* filePath)
{
    if (wav_load (filePath))
        path = filePath;
}

CWaveData::CWaveData (unsigned char* data, unsigned long bits, unsigned char channels, unsigned long rate,
                      unsigned long samples, size_t dataBytes)
    : samplesCount (clampToU32 (samples)), stereo (channels == 2), channelsCount (channels),
      sampleRate (clampToU32 (rate))
{
    if (data == nullptr)
    {
        data = new unsigned char[kStreamPadding + 1]();
        dataBytes = 0;
    }
    compressedData = data;
    compressedBytes = dataBytes;

    // A damaged record may claim more bits than it carries. The missing bits read as zero
    // anyway, so the stream is cut to the bytes present: floor(bits / 8) + 1 bytes (what the
    // file writer copies) then always exist, the last one at worst in the zeroed padding.
    const uint64_t bitsPresent = std::min<uint64_t> ((uint64_t)dataBytes * 8, kMaxStreamBits);
    compressedBits = (uint32_t)std::min<uint64_t> (bits, bitsPresent);

    // Bytes after the stream (the record's name) must read as zero too.
    readableBytes = std::min<size_t> (dataBytes, compressedBits / 8 + 1);
}

CWaveData::CWaveData (std::shared_ptr<const CInstrumentFileBytes> bytes, size_t offset, uint32_t bits,
                      unsigned char channels, uint32_t rate, uint32_t samples, size_t dataBytes)
    : samplesCount (samples), stereo (channels == 2), channelsCount (channels), sampleRate (rate)
{
    if (bytes == nullptr || offset > bytes->size() || dataBytes > bytes->size() - offset)
        return;
    // Never written through: the encoder writes only into arrays it made itself.
    compressedData = const_cast<unsigned char*> (bytes->data() + offset);
    fileBytesAfterStream = bytes->size() - offset;
    fileBytes = std::move (bytes);
    compressedBytes = dataBytes;
    compressedBits = (uint32_t) std::min<uint64_t> ({ bits, (uint64_t) dataBytes * 8, kMaxStreamBits });
    readableBytes = std::min<size_t> (dataBytes, compressedBits / 8 + 1);
}

CWaveData::~CWaveData()
{
    delete[] magnitudes;
    if (fileBytes == nullptr)
        delete[] compressedData;
    delete[] floatData;
}

bool CWaveData::IsReadable() const
{
    return fileBytes == nullptr || fileBytes->stillIntact();
}

bool CWaveData::BringIntoMemory()
{
    if (fileBytes == nullptr)
        return true;
    if (! fileBytes->stillIntact())
        return false;
    auto* own = new unsigned char[compressedBytes + kStreamPadding]();
    std::memcpy (own, compressedData, compressedBytes);
    // The bits after the stream's end read as zeros in an owned array, as the file writer stores them.
    if (compressedBits / 8 < compressedBytes)
        own[compressedBits / 8] &= (unsigned char) (0xff00u >> (compressedBits % 8));
    compressedData = own;
    fileBytes.reset();
    fileBytesAfterStream = 0;
    return true;
}

void CWaveData::releaseStream()
{
    if (fileBytes == nullptr)
        delete[] compressedData;
    fileBytes.reset();
    fileBytesAfterStream = 0;
    compressedData = nullptr;
    compressedBits = 0;
    compressedBytes = 0;
    readableBytes = 0;
    writeCapacity = 0;
}

void CWaveData::SetDisplayName (const char* name)
{
    displayName = name != nullptr ? name : "";
}

//==============================================================================
bool CWaveData::wav_load (const char* filePath, std::string* reason)
{
    if (!readByJuce (filePath, reason))
    {
        framesCount = 0;
        return false;
    }
    // A wave too long for the stream limit is refused whole, never cut short.
    if (! compressFloatData())
    {
        if (reason != nullptr)
            *reason = "the sample is too long to store";
        framesCount = 0;
        return false;
    }
    return true;
}

bool CWaveData::readByJuce (const char* filePath, std::string* reason)
{
    CAudioFileReader reader;
    if (! reader.read (filePath, kMaxSecondsLoaded))
    {
        if (reason != nullptr)
            *reason = reader.problem;
        return false;
    }
    delete[] floatData;
    floatData = reader.values.release();
    sampleRate = reader.sampleRate;
    channelsCount = reader.channels;
    stereo = reader.channels == 2;
    framesCount = reader.frames;
    samplesCount = reader.frames * (uint32_t) reader.channels;
    return true;
}

//==============================================================================
std::string CWaveData::SaneSampleRateRange()
{
    return std::to_string (kMinSampleRate) + " to " + std::to_string (kMaxSampleRate) + " Hz";
}

std::string CWaveData::ConversionProblem (uint32_t fromRate, uint32_t toRate, uint64_t frames, unsigned channels)
{
    const auto hz = [] (uint32_t rate) { return std::to_string (rate) + " Hz"; };
    const std::string range = " is outside " + hz (kMinSampleRate) + " to " + hz (kMaxSampleRate);
    if (! IsSaneSampleRate (fromRate))
        return "the sample rate of " + hz (fromRate) + range;
    if (! IsSaneSampleRate (toRate))
        return "the target rate of " + hz (toRate) + range;
    const uint64_t outFrames = CRateConverter::outputFrames (frames, fromRate, toRate);
    if (outFrames == 0 && frames > 0)
        return "the conversion from " + hz (fromRate) + " to " + hz (toRate) + " leaves no frames";
    if (outFrames * std::max (1u, channels) > kMaxEncodableSamples)
        return "the conversion from " + hz (fromRate) + " to " + hz (toRate) + " makes the sample too long to store";
    return {};
}

bool CWaveData::ResampleData (unsigned int fromRate, unsigned int toRate, CRateConverter* converter,
                              std::string* reason)
{
    const bool converted = convert (fromRate, toRate, converter, true, reason);
    // A wave still in the float form (same rate, or a refused pair) is compressed as it is.
    compressFloatData();
    return converted;
}

bool CWaveData::resampleFloatData (unsigned int fromRate, unsigned int toRate, CRateConverter* converter,
                                   std::string* reason)
{
    if (! convert (fromRate, toRate, converter, false, reason))
        return false;
    decompressToFloatData (0); // the same rate leaves the stream: the float form is promised
    return true;
}

bool CWaveData::convert (uint32_t fromRate, uint32_t toRate, CRateConverter* converter, bool toStream,
                         std::string* reason)
{
    if (floatData == nullptr && compressedData == nullptr)
    {
        if (reason != nullptr)
            *reason = "the sample holds no audio";
        return false;
    }
    if (fromRate == toRate && IsSaneSampleRate (toRate))
    {
        // Nothing to convert: running the filter would only cut the top of the band.
        sampleRate = toRate;
        return true;
    }

    // The result is built beside the wave, which stays intact until the conversion succeeded.
    CWaveData result;
    ConversionWorkspace workspace;
    if (! convertInto (result, fromRate, toRate, converter, toStream, workspace, reason))
        return false;

    delete[] floatData;
    floatData = nullptr;
    if (toStream)
    {
        adoptStreamOf (result);
    }
    else
    {
        releaseStream();
        floatData = result.floatData;
        result.floatData = nullptr;
    }
    samplesCount = result.samplesCount;
    sampleRate = toRate;
    return true;
}

bool CWaveData::ConvertedCopy (CWaveData& result, uint32_t toRate, CRateConverter* converter,
                               ConversionWorkspace& workspace, std::string* reason) const
{
    if (floatData == nullptr && compressedData == nullptr)
    {
        if (reason != nullptr)
            *reason = "the sample holds no audio";
        return false;
    }
    if (! convertInto (result, sampleRate, toRate, converter, true, workspace, reason))
        return false;
    // A wave still in the float form (no frames) is compressed as the in-place form does.
    result.compressFloatData();
    result.stereo = stereo;
    result.channelsCount = channelsCount;
    result.sampleRate = toRate;
    result.framesCount = framesCount; // the frames the file held, as the in-place form keeps it
    result.path = path;
    result.displayName = displayName;
    return true;
}

bool CWaveData::convertInto (CWaveData& result, uint32_t fromRate, uint32_t toRate, CRateConverter* converter,
                             bool toStream, ConversionWorkspace& workspace, std::string* reason) const
{
    const auto refuse = [reason] (const std::string& why)
    {
        if (reason != nullptr)
            *reason = why;
        return false;
    };

    const unsigned channels = stereo ? 2u : 1u;
    // A damaged stream cannot hold more values than its bits; what it holds is converted.
    const uint64_t values =
        floatData != nullptr ? samplesCount : std::min<uint64_t> (samplesCount, maxSamplesForBits (compressedBits));
    const uint64_t inFrames = values / channels;

    const std::string problem = ConversionProblem (fromRate, toRate, inFrames, channels);
    if (! problem.empty())
        return refuse (problem);
    result.stereo = stereo;
    result.channelsCount = channelsCount;
    result.sampleRate = toRate;
    if (inFrames == 0 || fromRate == toRate)
    {
        // No frames in, none out: only the rate changes, and no filter is built for it. A
        // damaged stream that claims values its bits cannot hold becomes the empty stream.
        // (The same rate reaches here only for a copy, which keeps the values as they are.)
        const size_t kept = inFrames == 0 ? 0 : (size_t) values;
        result.floatData = new float[std::max<size_t> (kept, 1)];
        result.samplesCount = (uint32_t) kept;
        if (kept > 0)
        {
            if (floatData != nullptr)
                std::memcpy (result.floatData, floatData, kept * sizeof (float));
            else
                decodeToBuffer (result.floatData);
        }
        if (toStream)
            result.compressFloatData();
        return true;
    }

    std::unique_ptr<CRateConverter> own;
    if (converter == nullptr || converter->fromRate != fromRate || converter->toRate != toRate ||
        converter->channels != channels)
    {
        own = std::make_unique<CRateConverter> (fromRate, toRate, channels);
        converter = own.get();
    }
    if (! converter->isValid())
        return refuse ("the conversion from " + std::to_string (fromRate) + " Hz to " + std::to_string (toRate) +
                       " Hz is not possible");

    const uint64_t outFrames = CRateConverter::outputFrames (inFrames, fromRate, toRate);
    const size_t outValues = (size_t) (outFrames * channels);

    size_t written = 0;
    bool fits = true;
    // Converted values wait here until whole blocks can go to the encoder. Both vectors belong
    // to the workspace, so a thread converting many waves reuses memory it has touched before.
    std::vector<float>& pending = workspace.pending;
    pending.clear();
    constexpr size_t kBlocksPerAppend = 16;
    if (toStream)
    {
        // A guess at the new stream's size from the old one's; appending grows it if needed.
        const double ratio = (double) toRate / (double) fromRate;
        const double oldBytes = floatData != nullptr ? (double) values * 2.0 : (double) compressedBits / 8.0;
        result.startAppending ((size_t) std::min (oldBytes * ratio * 1.0625 + 256.0, (double) (kMaxStreamBits / 8)));
        pending.reserve ((size_t) kBlockSize * kBlocksPerAppend + 4096u * channels);
    }
    else
    {
        result.floatData = new float[outValues];
    }

    const CRateConverter::Sink sink = [&] (const float* frames, size_t count)
    {
        const size_t n = std::min (count * channels, outValues - written);
        if (! toStream)
        {
            std::memcpy (result.floatData + written, frames, n * sizeof (float));
            written += n;
            return;
        }
        pending.insert (pending.end(), frames, frames + n);
        written += n;
        const size_t whole = pending.size() / ((size_t) kBlockSize * kBlocksPerAppend) * kBlockSize * kBlocksPerAppend;
        if (whole > 0)
        {
            fits = fits && result.appendValues (pending.data(), whole);
            pending.erase (pending.begin(), pending.begin() + (std::ptrdiff_t) whole);
        }
    };

    const auto stopped = [&workspace] { return workspace.cancel != nullptr && workspace.cancel->load (std::memory_order_relaxed); };
    const auto report = [&workspace] (uint64_t frames)
    {
        if (workspace.framesDone != nullptr)
            workspace.framesDone->fetch_add (frames, std::memory_order_relaxed);
    };

    converter->start (inFrames);
    // Input goes in pieces of this many values: even, so whole stereo frames.
    constexpr size_t kPieceValues = (size_t) kBlockSize * 20;
    if (floatData != nullptr)
    {
        for (uint64_t frame = 0; frame < inFrames;)
        {
            if (stopped())
                return refuse (kConversionCancelled);
            const size_t n = (size_t) std::min<uint64_t> (inFrames - frame, kPieceValues / channels);
            converter->push (floatData + frame * channels, n, sink);
            frame += n;
            report (n);
        }
    }
    else
    {
        // The old stream is decoded a piece at a time through a reading cursor.
        std::vector<float>& piece = workspace.piece;
        piece.resize (kPieceValues);
        uint32_t bitPosition, blockCounter, samplesDelivered, magnitudeMask, signMask, alignShift;
        uint8_t sampleWidth;
        InitCounters (bitPosition, blockCounter, sampleWidth, samplesDelivered, magnitudeMask, signMask, alignShift);
        for (uint64_t left = inFrames * channels; left > 0;)
        {
            if (stopped())
                return refuse (kConversionCancelled);
            const size_t n = (size_t) std::min<uint64_t> (left, kPieceValues);
            FillBufferWithSampleData ((long) n, piece.data(), bitPosition, blockCounter, sampleWidth, samplesDelivered,
                                      magnitudeMask, signMask, alignShift);
            converter->push (piece.data(), n / channels, sink);
            left -= n;
            report (n / channels);
        }
    }
    converter->finish (sink);

    if (toStream)
    {
        if (! pending.empty())
            fits = fits && result.appendValues (pending.data(), pending.size());
        result.finishAppending();
    }
    if (! fits || written != outValues)
        return refuse ("the conversion from " + std::to_string (fromRate) + " Hz to " + std::to_string (toRate) +
                       " Hz makes the sample too long to store");
    result.samplesCount = (uint32_t) outValues;
    return true;
}

void CWaveData::startAppending (size_t expectedBytes)
{
    releaseStream();
    delete[] magnitudes;
    magnitudes = new uint32_t[kBlockSize];
    magnitudesCount = kBlockSize;
    writeCapacity = std::max<size_t> (expectedBytes, 64);
    compressedData = new unsigned char[writeCapacity + kStreamPadding]();
    compressedBits = 0;
}

bool CWaveData::appendValues (const float* values, size_t count)
{
    for (size_t done = 0; done < count;)
    {
        const float* block = values + done;
        const size_t n = std::min<size_t> (kBlockSize, count - done);
        const unsigned bits = bitLength (quantize (largestMagnitude (block, n)));
        const uint64_t end = (uint64_t) compressedBits + kHeaderBits + (uint64_t) (bits + 1) * n;
        if (end > kMaxStreamBits)
            return false;

        const size_t bytesNeeded = (size_t) (end / 8) + 1;
        if (bytesNeeded > writeCapacity)
        {
            // Grown by half at a time: a few copies for a stream much longer than guessed.
            const size_t capacity = std::max (bytesNeeded, writeCapacity + writeCapacity / 2);
            auto* grown = new unsigned char[capacity + kStreamPadding]();
            std::memcpy (grown, compressedData, (size_t) (compressedBits / 8) + 1);
            delete[] compressedData;
            compressedData = grown;
            writeCapacity = capacity;
        }
        for (size_t i = 0; i < n; ++i)
            magnitudes[i] = quantize (block[i]);
        putByteToBuff ((unsigned char) (bits + 1));
        convert_and_uppend_block (0, (long) n, (int) bits);
        done += n;
    }
    return true;
}

void CWaveData::finishAppending()
{
    delete[] magnitudes;
    magnitudes = nullptr;
    magnitudesCount = 0;
    if (compressedData == nullptr)
        return;
    compressedBytes = (size_t) (compressedBits / 8) + 1;
    readableBytes = compressedBytes;
    // Give back a guess that was well too large; the bytes past the stream are zeros already.
    if (writeCapacity - compressedBytes > compressedBytes / 8 + 64)
    {
        auto* exact = new unsigned char[compressedBytes + kStreamPadding]();
        std::memcpy (exact, compressedData, compressedBytes);
        delete[] compressedData;
        compressedData = exact;
    }
    writeCapacity = 0;
}

void CWaveData::adoptStreamOf (CWaveData& other)
{
    releaseStream();
    compressedData = other.compressedData;
    fileBytes = std::move (other.fileBytes);
    fileBytesAfterStream = other.fileBytesAfterStream;
    compressedBits = other.compressedBits;
    compressedBytes = other.compressedBytes;
    readableBytes = other.readableBytes;
    other.compressedData = nullptr;
    other.releaseStream();
}
//==============================================================================
bool CWaveData::compressFloatData()
{
    if (floatData == nullptr)
        return false;

    releaseStream();
    delete[] magnitudes;
    magnitudes = nullptr;

    const size_t count = samplesCount;
    const size_t blocks = (count + kBlockSize - 1) / kBlockSize;

    // One block of working words at a time: the whole wave is never held twice.
    magnitudes = new uint32_t[kBlockSize];
    magnitudesCount = kBlockSize;

    // First pass: each block's width from its largest magnitude, and so the exact length.
    std::vector<uint8_t> magnitudeBits (blocks);
    uint64_t totalBits = 0;
    for (size_t b = 0; b < blocks; ++b)
    {
        const float* block = floatData + b * kBlockSize;
        const size_t n = std::min<size_t> (kBlockSize, count - b * kBlockSize);
        // Truncation is monotonic, so the largest magnitude is that of the largest |x|.
        magnitudeBits[b] = (uint8_t)bitLength (quantize (largestMagnitude (block, n)));
        totalBits += kHeaderBits + (uint64_t)(magnitudeBits[b] + 1) * n;
    }

    // Cutting the wave to what fits would silence its end without a word: refuse it whole.
    if (totalBits > kMaxStreamBits)
    {
        delete[] floatData;
        floatData = nullptr;
        samplesCount = 0;
        framesCount = 0;
        return false;
    }

    // The packer writes every byte in order (whole words whose bytes past the last bit are
    // zero), so only the tail that its last word does not reach needs clearing beforehand.
    const size_t bytes = (size_t)(totalBits / 8) + 1;
    compressedData = new unsigned char[bytes + kStreamPadding];
    std::memset (compressedData + bytes - 1, 0, kStreamPadding + 1);
    compressedBytes = bytes;
    readableBytes = bytes;
    writeCapacity = bytes;
    compressedBits = 0;

    for (size_t b = 0; b < blocks; ++b)
    {
        const float* block = floatData + b * kBlockSize;
        const size_t n = std::min<size_t> (kBlockSize, count - b * kBlockSize);
        for (size_t i = 0; i < n; ++i)
            magnitudes[i] = quantize (block[i]);
        putByteToBuff ((unsigned char)(magnitudeBits[b] + 1));
        convert_and_uppend_block (0, (long)n, magnitudeBits[b]);
    }
    jassert (compressedBits == totalBits);

    writeCapacity = 0;
    delete[] magnitudes;
    magnitudes = nullptr;
    magnitudesCount = 0;
    delete[] floatData;
    floatData = nullptr;
    return true;
}

void CWaveData::convert_and_uppend_block (long first, long count, int magnitudeBits)
{
    if (magnitudes == nullptr || first < 0 || count <= 0 || (size_t)first + (size_t)count > magnitudesCount)
        return;
    const unsigned n = (unsigned)juce::jlimit (0, 24, magnitudeBits);
    const unsigned width = n + 1;
    if ((uint64_t)compressedBits + (uint64_t)count * width > (uint64_t)writeCapacity * 8)
        return;

    const uint32_t magnitudeMask = (uint32_t)((1ull << n) - 1);
    const uint32_t* words = magnitudes + first;

    // Two fields at a time join into one value of 2 * width bits (vector code), which goes
    // into a right-aligned accumulator. After each pair the pending bits, at most
    // 7 + 2 * 25 = 57, are stored as one big-endian word from the current byte: its bytes
    // past the last bit are zeros, and the next word starts at the last byte not yet whole,
    // so every byte is written in order. The padding keeps the word inside the array.
    unsigned char* out = compressedData + (compressedBits >> 3);
    unsigned pending = compressedBits & 7;
    uint64_t accumulator = pending != 0 ? (uint64_t)(*out >> (8 - pending)) : 0u;
    const unsigned pairWidth = 2 * width;

    auto emit = [&] (uint64_t bits, unsigned bitCount)
    {
        accumulator = (accumulator << bitCount) | bits;
        pending += bitCount;
        storeBigEndian64 (out, accumulator << (64 - pending));
        out += pending >> 3;
        pending &= 7;
    };

    uint64_t pairs[(kBlockSize + 1) / 2];
    for (long done = 0; done < count;)
    {
        const long chunk = std::min<long> (count - done, kBlockSize);
        const uint32_t* chunkWords = words + done;
        const long pairCount = chunk / 2;
        for (long k = 0; k < pairCount; ++k)
        {
            const uint32_t a = chunkWords[2 * k], b = chunkWords[2 * k + 1];
            const uint64_t fieldA = ((a >> 31) << n) | (a & magnitudeMask);
            const uint64_t fieldB = ((b >> 31) << n) | (b & magnitudeMask);
            pairs[k] = (fieldA << width) | fieldB;
        }
        for (long k = 0; k < pairCount; ++k)
            emit (pairs[k], pairWidth);
        if ((chunk & 1) != 0)
        {
            const uint32_t a = chunkWords[chunk - 1];
            emit (((a >> 31) << n) | (a & magnitudeMask), width);
        }
        done += chunk;
    }

    compressedBits += (uint32_t)(count * width);
}

void CWaveData::appendField (uint32_t code, unsigned width)
{
    if (compressedData == nullptr || (uint64_t)compressedBits + width > (uint64_t)writeCapacity * 8)
        return;
    unsigned char* out = compressedData + (compressedBits >> 3);
    const unsigned pending = compressedBits & 7;
    uint64_t accumulator = (uint64_t)(*out & (0xff00u >> pending)) << 56;
    accumulator |= (uint64_t)(code & ((1u << width) - 1u)) << (64 - pending - width);
    storeBigEndian64 (out, accumulator);
    compressedBits += width;
}

void CWaveData::putBitToBuff (bool bit)
{
    appendField (bit ? 1u : 0u, 1);
}

void CWaveData::putByteToBuff (unsigned char value)
{
    appendField (value, 8);
}

//==============================================================================
uint32_t CWaveData::readBits (uint64_t bitPos, unsigned width) const
{
    // Bits after the stream's end read as zero, whatever the array holds there. (The stream's
    // bytes always hold its bits: readableBytes * 8 >= compressedBits.)
    const uint64_t limit = compressedBits;
    if (width == 0 || bitPos >= limit)
        return 0;
    const uint64_t first = bitPos >> 3;
    uint64_t word = 0;
    // An owned array has the padding behind every byte of the stream.
    if (fileBytes == nullptr || first + 8 <= readLimit())
    {
        word = loadBigEndian64 (compressedData + first);
    }
    else
    {
        // The last bytes of a stream at the end of a file: no padding behind them to read.
        for (unsigned k = 0; k < 8 && first + k < readableBytes; ++k)
            word |= (uint64_t) compressedData[first + k] << (56 - 8 * k);
    }
    word <<= (bitPos & 7);
    const uint64_t available = limit - bitPos;
    if (available < 64)
        word &= ~(~0ull >> available);
    return (uint32_t) (word >> (64 - width));
}

void CWaveData::decodeRun (uint64_t bitPos, unsigned width, float* out, size_t count) const
{
    if (width == 0)
    {
        std::fill (out, out + count, 0.0f);
        return;
    }

    const auto decodeChecked = [this] (uint64_t from, unsigned w, float* to, size_t n)
    {
        for (size_t i = 0; i < n; ++i, from += w)
            to[i] = fieldToFloat (readBits (from, w), w);
    };
    if (bitPos + (uint64_t)count * width > compressedBits)
    {
        // Only a damaged stream gets here: its values run past the bytes present.
        decodeChecked (bitPos, width, out, count);
        return;
    }

    // The fast decoders read whole words: 8 bytes from the first byte of each pair of values.
    // An owned array has the padding for them; a stream at the very end of a file has not,
    // and its last values take the checked path.
    const uint64_t arrayBytes = readLimit();
    if (fileBytes != nullptr && count > 0
        && ((bitPos + (uint64_t) ((count - 1) & ~(size_t) 1) * width) >> 3) + 8 > arrayBytes)
    {
        size_t fast = 0;
        if (arrayBytes >= 8 && (arrayBytes - 8) * 8 + 7 >= bitPos)
            fast = std::min<size_t> (count, (size_t) (((arrayBytes - 8) * 8 + 7 - bitPos) / (2ull * width) + 1) * 2);
        decodeChecked (bitPos + (uint64_t) fast * width, width, out + fast, count - fast);
        count = fast;
    }

#if KORV_CODEC_AVX2
    if (count >= 8 && cpuHasAvx2())
    {
        // Its 16-byte reads must stay inside the array: the stream's bytes plus the padding.
        const uint64_t firstByte = bitPos >> 3;
        const unsigned phase = (unsigned)(bitPos & 7);
        const uint64_t furthest = firstByte + ((phase + 4 * width) >> 3) + 16;
        size_t groups = count / 8;
        if (furthest > arrayBytes)
            groups = 0;
        else
            groups = (size_t)std::min<uint64_t> (groups, (arrayBytes - furthest) / width + 1);
        decodeGroupsAvx2 (compressedData + firstByte, phase, width, groups, out);
        out += groups * 8;
        count -= groups * 8;
        bitPos += (uint64_t)groups * 8 * width;
    }
#endif
    for (; count > kBlockSize; count -= kBlockSize, out += kBlockSize, bitPos += (uint64_t)kBlockSize * width)
        decodeWords (compressedData, bitPos, width, out, kBlockSize);
    decodeWords (compressedData, bitPos, width, out, count);
}

void CWaveData::decodeToBuffer (float* out) const
{
    if (out == nullptr)
        return;
    const size_t total = samplesCount;
    const uint64_t bits = compressedBits;
    size_t done = 0;
    uint64_t bitPos = 0;
    while (done < total && bitPos < bits)
    {
        const unsigned width = std::min (readBits (bitPos, kHeaderBits), kMaxWidth);
        bitPos += kHeaderBits;
        const size_t n = std::min<size_t> (kBlockSize, total - done);

        // Values are decoded while they start inside the stream; the rest stay zero.
        size_t k = 0;
        if (bitPos < bits)
            k = width == 0 ? n : (size_t)std::min<uint64_t> (n, (bits - bitPos + width - 1) / width);
        decodeRun (bitPos, width, out + done, k);
        bitPos += (uint64_t)k * width;
        done += k;
        if (k < n)
            break;
    }
    std::fill (out + done, out + total, 0.0f);
}

void CWaveData::decompressToFloatData (int padFrames)
{
    if (floatData != nullptr || compressedData == nullptr)
        return;

    // A stream cannot hold more values than its bits (at least one per value plus the
    // headers); a damaged record claiming more is cut there rather than allocated for.
    samplesCount = (uint32_t)std::min<uint64_t> (samplesCount, maxSamplesForBits (compressedBits));

    const size_t pad = (size_t)std::max (0, padFrames) * (stereo ? 2u : 1u);
    floatData = new float[samplesCount + pad];
    std::fill (floatData, floatData + pad, 0.0f);
    decodeToBuffer (floatData + pad);
    releaseStream();
}

//==============================================================================
void CWaveData::InitCounters (uint32_t& bitPosition, uint32_t& blockCounter, uint8_t& sampleWidth,
                              uint32_t& samplesDelivered, uint32_t& magnitudeMask, uint32_t& signMask,
                              uint32_t& alignShift) const
{
    bitPosition = 0;
    blockCounter = 0;
    sampleWidth = 0;
    samplesDelivered = 0;
    UpdateBlock (bitPosition, blockCounter, sampleWidth, magnitudeMask, signMask, alignShift);
}

void CWaveData::UpdateBlock (uint32_t& bitPosition, uint32_t& blockCounter, uint8_t& sampleWidth,
                             uint32_t& magnitudeMask, uint32_t& signMask, uint32_t& alignShift) const
{
    // A header above 25 (never written, so a damaged stream) is taken as 25; a header of 0,
    // what the end of a stream reads as, gives zeros and consumes no bits.
    const unsigned width = std::min (readBits (bitPosition, kHeaderBits), kMaxWidth);
    blockCounter = 0;
    sampleWidth = (uint8_t)width;
    bitPosition += kHeaderBits;
    magnitudeMask = kWidthTables.magnitudeMask[width];
    signMask = kWidthTables.signMask[width];
    alignShift = kWidthTables.alignShift[width];
}

bool CWaveData::FillBufferWithSampleData (long numSamples, float* out, uint32_t& bitPosition, uint32_t& blockCounter,
                                          uint8_t& sampleWidth, uint32_t& samplesDelivered, uint32_t& magnitudeMask,
                                          uint32_t& signMask, uint32_t& alignShift) const
{
    if (numSamples <= 0 || out == nullptr)
        return false;

    const uint64_t requested = (uint64_t)numSamples;
    const uint64_t delivered = std::min (samplesDelivered, samplesCount);
    uint64_t wanted = requested;
    bool reachedEnd = false;
    if (delivered + requested > samplesCount)
    {
        wanted = samplesCount - delivered;
        reachedEnd = true;
        samplesDelivered = samplesCount;
    }
    else
    {
        samplesDelivered = (uint32_t)(delivered + requested);
    }

    // The header of a block is read only when its first value is asked for. Requests of more
    // than one block's worth are served too, block by block.
    uint64_t bitPos = bitPosition;
    unsigned width = std::min<unsigned> (sampleWidth, kMaxWidth);
    uint32_t counter = std::min<uint32_t> (blockCounter, kBlockSize);
    float* next = out;
    while (wanted > 0)
    {
        if (counter >= kBlockSize)
        {
            bitPosition = (uint32_t)bitPos;
            UpdateBlock (bitPosition, counter, sampleWidth, magnitudeMask, signMask, alignShift);
            bitPos = bitPosition;
            width = sampleWidth;
        }
        const size_t take = (size_t)std::min<uint64_t> (wanted, kBlockSize - counter);
        decodeRun (bitPos, width, next, take);
        next += take;
        bitPos += (uint64_t)take * width;
        counter += (uint32_t)take;
        wanted -= take;
    }
    bitPosition = (uint32_t)bitPos;
    blockCounter = counter;

    std::fill (next, out + numSamples, 0.0f);
    return reachedEnd;
}

bool CWaveData::IsCompressedWaveDataPlayedCompletely (unsigned long bitPosition) const
{
    return bitPosition >= compressedBits;
}

unsigned char CWaveData::ReadByteFromBuff (unsigned long bitPosition) const
{
    return (unsigned char)readBits (bitPosition, kHeaderBits);
}

float CWaveData::replyFloatByBitCounter (unsigned long bitPosition, unsigned char width) const
{
    const unsigned w = std::min<unsigned> (width, kMaxWidth);
    if (w == 0)
        return 0.0f;
    return fieldToFloat (readBits (bitPosition, w), w);
}
