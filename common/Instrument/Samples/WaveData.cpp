#include "WaveData.h"

#include "AudioFileReader.h"
#include "BlockCodec.h"
#include "InstrumentFileBytes.h"
#include "WaveEncoder.h"

#include <algorithm>
#include <cstring>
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
    CWaveEncoder encoder;
    const bool fits = encoder.compressFloatData (floatData, samplesCount);
    delete[] floatData;
    floatData = nullptr;
    if (! fits)
    {
        samplesCount = 0;
        framesCount = 0;
        return false;
    }
    adoptEncodedStream (encoder);
    return true;
}

void CWaveData::adoptEncodedStream (CWaveEncoder& encoder)
{
    releaseStream();
    compressedBits = encoder.ReplyBits();
    compressedBytes = encoder.ReplyBytes();
    readableBytes = compressedBytes;
    compressedData = encoder.takeStream();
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
