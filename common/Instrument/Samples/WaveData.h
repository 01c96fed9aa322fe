#pragma once

#include "BlockStreamFormat.h"
#include "SampleRateRange.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CInstrumentFileBytes;
class CWaveEncoder;

/**
    One sample of an instrument. Between operations it holds its audio only as the
    compressed block bit stream (blocks of 201 values, each block opened by an 8-bit
    header giving the bits per value), which is also the payload of a ".kci" wave record.

    A wave is either empty, in float form (only during one load or one rate conversion)
    or in compressed form. Objects are owned by a CWaveDataPool and never copied.
*/
class CWaveData
{
public:
    static constexpr uint8_t kBlockSize = BlockStreamFormat::kBlockSize;
    static constexpr size_t kStreamPadding = BlockStreamFormat::kStreamPadding;
    static constexpr uint32_t kMaxStreamBits = BlockStreamFormat::kMaxStreamBits;
    static constexpr uint32_t kMinSampleRate = SampleRateRange::kMinSampleRate;
    static constexpr uint32_t kMaxSampleRate = SampleRateRange::kMaxSampleRate;

    /** The longest stretch of an audio file that is read, in seconds. */
    static constexpr uint32_t kMaxSecondsLoaded = 20;

    static bool IsSaneSampleRate (uint64_t rate) { return SampleRateRange::IsSane (rate); }
    /** The sane range as messages name it: "1000 to 768000 Hz". */
    static std::string SaneSampleRateRange() { return SampleRateRange::Text(); }

    CWaveData();
    explicit CWaveData (const char* path);

    /** Adopts a compressed stream. `data` must have been allocated with new[] and hold
        `dataBytes` bytes followed by kStreamPadding zero bytes; the wave owns it from now on.
        The stream may be followed in the array by other bytes (a file record's name). */
    CWaveData (unsigned char* data, unsigned long bits, unsigned char channels, unsigned long rate,
               unsigned long samples, size_t dataBytes);
    /** Refers to a stream of `bits` bits at `offset` in `bytes` (an opened instrument file),
        followed there by the rest of its `dataBytes` (the record's name), which the caller has
        checked. No copy is made and the bytes are never written: the decoders read the file's
        bits after the stream's end as zeros and never read past the end of `bytes`. */
    CWaveData (std::shared_ptr<const CInstrumentFileBytes> bytes, size_t offset, uint32_t bits, unsigned char channels,
               uint32_t rate, uint32_t samples, size_t dataBytes);
    ~CWaveData();

    CWaveData (const CWaveData&) = delete;
    CWaveData& operator= (const CWaveData&) = delete;

    /** Reads and compresses the audio file at `path`. On failure `reason` (when given) gets one
        sentence on what is wrong with the file. */
    bool wav_load (const char* path, std::string* reason = nullptr);
    /** Reads the first 20 seconds of the audio file at `path` into the float form, through
        CAudioFileReader: headers checked before JUCE reads them, the reader chosen by the
        file's content, no more frames than the file's data holds. */
    bool readByJuce (const char* path, std::string* reason = nullptr);
    void SetDisplayName (const char* name);

    uint32_t ReplySamplesCount() const { return samplesCount; }
    uint32_t ReplyFramesCount() const { return framesCount; }
    bool IsStereo() const { return stereo; }
    const unsigned char* ReplyDataPtr() const { return compressedData; }
    uint32_t ReplyCompressedDataSizeInBits() const { return compressedBits; }
    uint8_t ReplyBlockSize() const { return blockSize; }
    /** Bytes of `compressedData` that belong to the wave (without the padding). */
    size_t ReplyCompressedDataSizeInBytes() const { return compressedBytes; }

    // Codec
    /** Compresses the float form through CWaveEncoder and releases it. False, with the wave
        left empty, when there is no float data or when the stream would be longer than
        kMaxStreamBits: such a wave is refused, never cut. */
    bool compressFloatData();
    void decompressToFloatData (int padFrames);
    /** Takes the stream `encoder` finished as the wave's own, in place of any it held. */
    void adoptEncodedStream (CWaveEncoder& encoder);
    /** Takes `other`'s stream (owned or in a file) as the wave's own; `other` is left without. */
    void adoptStreamOf (CWaveData& other);
    /** Lets the stream go: the wave holds no compressed form afterwards. */
    void releaseStream();

    void InitCounters (uint32_t& bitPosition, uint32_t& blockCounter, uint8_t& sampleWidth, uint32_t& samplesDelivered,
                       uint32_t& magnitudeMask, uint32_t& signMask, uint32_t& alignShift) const;
    void UpdateBlock (uint32_t& bitPosition, uint32_t& blockCounter, uint8_t& sampleWidth, uint32_t& magnitudeMask,
                      uint32_t& signMask, uint32_t& alignShift) const;
    bool FillBufferWithSampleData (long numSamples, float* out, uint32_t& bitPosition, uint32_t& blockCounter,
                                   uint8_t& sampleWidth, uint32_t& samplesDelivered, uint32_t& magnitudeMask,
                                   uint32_t& signMask, uint32_t& alignShift) const;
    bool IsCompressedWaveDataPlayedCompletely (unsigned long bitPosition) const;

    // Bit-level primitives on the stream (the writing ones are CWaveEncoder's)
    unsigned char ReadByteFromBuff (unsigned long bitPosition) const;
    float replyFloatByBitCounter (unsigned long bitPosition, unsigned char width) const;

    /** The opened file whose bytes the stream is in, or null when the wave owns its stream. */
    const CInstrumentFileBytes* ReplyFileBytes() const { return fileBytes.get(); }
    /** False when the stream lies in a file that another program has since cut short: reading
        it could stop the program. A wave that owns its stream is always readable. */
    bool IsReadable() const;
    /** Copies a stream that lies in a file into memory the wave owns (before that file is
        replaced where a mapped file cannot be, or to let the file go). False, the wave
        unchanged, when the file is no longer intact. */
    bool BringIntoMemory();

    /** The float form, for tests and the rate converter; null in compressed form. */
    const float* ReplyFloatData() const { return floatData; }

    /** Decodes the whole stream into `out` (ReplySamplesCount() values) and leaves the wave
        as it is: the non-destructive form of decompressToFloatData, for measuring and checks. */
    void decodeToBuffer (float* out) const;

    float* floatData = nullptr;
    uint32_t samplesCount = 0;
    uint32_t framesCount = 0;
    bool stereo = false;
    int32_t channelsCount = 0;
    uint32_t sampleRate = 0;
    unsigned char* compressedData = nullptr;
    uint32_t compressedBits = 0;
    uint8_t blockSize = kBlockSize;
    std::string path;
    std::string displayName;

private:
    uint32_t readBits (uint64_t bitPos, unsigned width) const;
    void decodeRun (uint64_t bitPos, unsigned width, float* out, size_t count) const;

    /** Bytes of compressedData that may be read, from its first: the stream with its padding
        in an owned array, up to the end of the file for a stream in one. */
    size_t readLimit() const { return fileBytes != nullptr ? fileBytesAfterStream : readableBytes + kStreamPadding; }

    std::shared_ptr<const CInstrumentFileBytes> fileBytes; // set when compressedData lies in a file
    size_t fileBytesAfterStream = 0;                        // bytes of the file from compressedData on
    size_t compressedBytes = 0;
    size_t readableBytes = 0; // stream bytes readers may use; later bytes read as zero
};
