#include "WaveData.h"

#include "AudioFileReader.h"
#include "BlockCodec.h"
#include "SampleFile.h"
#include "SampleStreamer.h"
#include "WaveEncoder.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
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

CWaveData::CWaveData (std::shared_ptr<const CSampleFile> sampleFile, uint64_t offset, unsigned char* head,
                      uint64_t bitsInHead, uint32_t bits, unsigned char channels, uint32_t rate, uint32_t samples,
                      size_t dataBytes)
    : samplesCount (samples), stereo (channels == 2), channelsCount (channels), sampleRate (rate)
{
    compressedData = head;
    compressedBits = std::min<uint32_t> (bits, kMaxStreamBits);
    compressedBytes = dataBytes;
    headBits = std::min<uint64_t> (bitsInHead, compressedBits);
    readableBytes = (size_t) (headBits / 8) + 1;
    if (head == nullptr || sampleFile == nullptr)
    {
        releaseStream();
        return;
    }
    file = std::move (sampleFile);
    fileOffset = offset;
    CSampleStreamer::instance().registerWave (*this);
}

CWaveData::~CWaveData()
{
    releaseStream();
    delete[] floatData;
}

CStreamView CWaveData::ownedView() const
{
    if (file != nullptr)
        return { compressedData, headBits, readableBytes + kStreamPadding };
    return { compressedData, compressedBits, readableBytes + kStreamPadding };
}

bool CWaveData::IsReadable() const
{
    return file == nullptr || HoldsWholeStream() || file->stillAsOpened();
}

bool CWaveData::ReadWholeStream (std::vector<unsigned char>& out, std::string* reason) const
{
    const size_t streamBytes = (size_t) (compressedBits / 8) + 1;
    out.resize (streamBytes + kStreamPadding);
    if (compressedData == nullptr)
    {
        std::fill (out.begin(), out.end(), (unsigned char) 0);
        return true;
    }
    if (file == nullptr)
    {
        std::memcpy (out.data(), compressedData, std::min (streamBytes, readableBytes));
        std::fill (out.begin() + (std::ptrdiff_t) std::min (streamBytes, readableBytes), out.end(), (unsigned char) 0);
        return true;
    }
    bool copied = false;
    readers.fetch_add (1, std::memory_order_seq_cst);
    if (const unsigned char* whole = wholeStream.load (std::memory_order_seq_cst))
    {
        std::memcpy (out.data(), whole, streamBytes + kStreamPadding);
        copied = true;
    }
    readers.fetch_sub (1, std::memory_order_release);
    if (copied)
        return true;
    if (! file->readAt (fileOffset, out.data(), streamBytes))
    {
        if (reason != nullptr)
            *reason = "the instrument file was changed or cannot be read since it was opened";
        return false;
    }
    BlockStreamFormat::closeStream (out.data(), compressedBits);
    return true;
}

bool CWaveData::BringIntoMemory (std::string* reason)
{
    if (file == nullptr)
        return true;
    std::vector<unsigned char> whole;
    if (! ReadWholeStream (whole, reason))
        return false;
    auto* own = new unsigned char[whole.size()];
    std::memcpy (own, whole.data(), whole.size());
    const uint32_t bits = compressedBits;
    const size_t dataBytes = compressedBytes;
    releaseStream();
    compressedData = own;
    compressedBits = bits;
    compressedBytes = dataBytes;
    readableBytes = (size_t) (bits / 8) + 1;
    return true;
}

bool CWaveData::AdoptWholeStream (unsigned char* stream) const
{
    unsigned char* expected = nullptr;
    return wholeStream.compare_exchange_strong (expected, stream, std::memory_order_seq_cst);
}

size_t CWaveData::DropWholeStream() const
{
    unsigned char* whole = wholeStream.exchange (nullptr, std::memory_order_seq_cst);
    if (whole == nullptr)
        return 0;
    // A decoder that found the stream before it was taken is inside it for one call at most
    // (a few microseconds); one that comes now finds none.
    while (readers.load (std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
    delete[] whole;
    return ReplyStreamBytes() + kStreamPadding;
}

void CWaveData::requestStream() const
{
    if (! streamWanted.exchange (true, std::memory_order_acq_rel))
        CSampleStreamer::instance().poke();
}

void CWaveData::releaseStream()
{
    if (file != nullptr)
    {
        CSampleStreamer::instance().unregisterWave (*this);
        CSampleStreamer::instance().accountBytes (-(int64_t) DropWholeStream());
        file.reset();
    }
    delete[] compressedData;
    compressedData = nullptr;
    compressedBits = 0;
    compressedBytes = 0;
    readableBytes = 0;
    headBits = 0;
    fileOffset = 0;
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
    cutToLimit = reader.cutShort;
    return true;
}

//==============================================================================
void CWaveData::adoptStreamOf (CWaveData& other)
{
    releaseStream();
    // Only whole streams move: a sample of a file is read into memory first (a converted
    // sample, all that moves today, owns its stream). One that cannot be read moves nothing.
    if (other.file != nullptr && ! other.BringIntoMemory())
    {
        other.releaseStream();
        return;
    }
    compressedData = other.compressedData;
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
void CWaveData::decodeToBuffer (float* out) const
{
    if (out == nullptr)
        return;
    if (file == nullptr || compressedData == nullptr)
    {
        ownedView().decodeAll (out, samplesCount);
        return;
    }
    // A sample whose rest is in its file is read whole for this; one that cannot be read any
    // more gives its head, then silence.
    std::vector<unsigned char> whole;
    if (ReadWholeStream (whole))
        CStreamView { whole.data(), compressedBits, whole.size() }.decodeAll (out, samplesCount);
    else
        ownedView().decodeAll (out, samplesCount);
}

void CWaveData::decompressToFloatData (int padFrames)
{
    if (floatData != nullptr || compressedData == nullptr)
        return;

    // A stream cannot hold more values than its bits (at least one per value plus the
    // headers); a damaged record claiming more is cut there rather than allocated for.
    samplesCount = (uint32_t) std::min<uint64_t> (samplesCount, maxSamplesForBits (compressedBits));

    const size_t pad = (size_t) std::max (0, padFrames) * (stereo ? 2u : 1u);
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
    // what the end of a stream reads as, gives zeros and consumes no bits. (The first block is
    // always in the head of a sample in a file.)
    const unsigned width = std::min (ownedView().readBits (bitPosition, kHeaderBits), kMaxWidth);
    blockCounter = 0;
    sampleWidth = (uint8_t) width;
    bitPosition += kHeaderBits;
    magnitudeMask = kWidthTables.magnitudeMask[width];
    signMask = kWidthTables.signMask[width];
    alignShift = kWidthTables.alignShift[width];
}

CStreamView CWaveData::PrefixView (uint32_t frames, std::vector<unsigned char>& scratch) const
{
    const CStreamView own = ownedView();
    const uint64_t values = (uint64_t) frames * (stereo ? 2u : 1u);
    if (file == nullptr || values <= (uint64_t) kHeadFrames * (stereo ? 2u : 1u))
        return own;
    // Enough bytes for the blocks that hold those values at the widest 25 bits, with their
    // headers and the byte the last one ends in.
    const uint64_t blocks = values / kBlockSize + 1;
    const size_t bytes = (size_t) std::min<uint64_t> (compressedBits / 8 + 1, (blocks * (kBlockSize * 25ull + 8)) / 8 + 1);
    scratch.resize (bytes + kStreamPadding);
    if (! file->readAt (fileOffset, scratch.data(), bytes))
        return own;
    std::fill (scratch.end() - (std::ptrdiff_t) kStreamPadding, scratch.end(), (unsigned char) 0);
    return { scratch.data(), std::min<uint64_t> (compressedBits, (uint64_t) bytes * 8), scratch.size() };
}

bool CWaveData::FillBufferWithSampleData (long numSamples, float* out, uint32_t& bitPosition, uint32_t& blockCounter,
                                          uint8_t& sampleWidth, uint32_t& samplesDelivered, uint32_t& magnitudeMask,
                                          uint32_t& signMask, uint32_t& alignShift) const
{
    if (numSamples <= 0 || out == nullptr)
        return false;

    // The bytes to decode: the wave's own, or for a sample in a file the whole stream once the
    // streamer has read it, else the head (asking for the rest).
    CStreamView view = ownedView();
    const bool inFile = file != nullptr;
    if (inFile)
    {
        readers.fetch_add (1, std::memory_order_seq_cst);
        if (const unsigned char* whole = wholeStream.load (std::memory_order_seq_cst))
            view = { whole, compressedBits, (size_t) (compressedBits / 8) + 1 + kStreamPadding };
        else
            requestStream();
        lastUse.store (CSampleStreamer::instance().ReplyClock(), std::memory_order_relaxed);
    }

    const uint64_t delivered = std::min (samplesDelivered, samplesCount);
    const uint64_t wanted = std::min<uint64_t> ((uint64_t) numSamples, samplesCount - delivered);
    const bool reachesEnd = delivered + (uint64_t) numSamples > samplesCount;
    // At the end of a head whose rest has not arrived the cursor waits where it is: silence
    // now, the sample from there on once the rest is read.
    const uint64_t done = view.fillCursor (out, wanted, compressedBits, bitPosition, blockCounter, sampleWidth,
                                           magnitudeMask, signMask, alignShift);
    if (inFile)
        readers.fetch_sub (1, std::memory_order_release);

    samplesDelivered = (uint32_t) (delivered + done);
    std::fill (out + done, out + numSamples, 0.0f);
    if (done < wanted)
    {
        CSampleStreamer::instance().noteUnderrun();
        return false;
    }
    if (reachesEnd)
        samplesDelivered = samplesCount;
    return reachesEnd;
}

bool CWaveData::IsCompressedWaveDataPlayedCompletely (unsigned long bitPosition) const
{
    return bitPosition >= compressedBits;
}

unsigned char CWaveData::ReadByteFromBuff (unsigned long bitPosition) const
{
    return (unsigned char) ownedView().readBits (bitPosition, kHeaderBits);
}

float CWaveData::replyFloatByBitCounter (unsigned long bitPosition, unsigned char width) const
{
    const unsigned w = std::min<unsigned> (width, kMaxWidth);
    if (w == 0)
        return 0.0f;
    return fieldToFloat (ownedView().readBits (bitPosition, w), w);
}
