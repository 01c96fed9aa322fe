#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
    /** Values per block of the stream; fixed by the file format. */
    static constexpr uint8_t kBlockSize = 201;

    /** Bytes after the stored stream that every owner of `compressedData` keeps zeroed,
        so the decoder can read whole words at any bit position without a bounds test. */
    static constexpr size_t kStreamPadding = 8;

    /** The longest stream, in bits, that the encoder makes, a file may carry and a wave adopts.
        2^31 keeps every bit position of a reading cursor (32 bits) far from wrapping, and
        still holds over 85 million values at the widest 25 bits: more than three and a half
        minutes of stereo at 192 kHz. */
    static constexpr uint32_t kMaxStreamBits = 1u << 31;

    /** Sample rates that count as audio rates: no recorder or interface works below 1 kHz
        or above 768 kHz, so a rate outside them is a damaged value. */
    static constexpr uint32_t kMinSampleRate = 1000;
    static constexpr uint32_t kMaxSampleRate = 768000;

    CWaveData();
    explicit CWaveData (const char* path);

    /** Adopts a compressed stream. `data` must have been allocated with new[] and hold
        `dataBytes` bytes followed by kStreamPadding zero bytes; the wave owns it from now on.
        The stream may be followed in the array by other bytes (a file record's name). */
    CWaveData (unsigned char* data, unsigned long bits, unsigned char channels, unsigned long rate,
               unsigned long samples, size_t dataBytes);
    ~CWaveData();

    CWaveData (const CWaveData&) = delete;
    CWaveData& operator= (const CWaveData&) = delete;

    bool wav_load (const char* path);
    bool readByJuce (const char* path);
    void SetDisplayName (const char* name);

    uint32_t ReplySamplesCount() const { return samplesCount; }
    uint32_t ReplyFramesCount() const { return framesCount; }
    bool IsStereo() const { return stereo; }
    const unsigned char* ReplyDataPtr() const { return compressedData; }
    uint32_t ReplyCompressedDataSizeInBits() const { return compressedBits; }
    uint8_t ReplyBlockSize() const { return blockSize; }
    /** Bytes of `compressedData` that belong to the wave (without the padding). */
    size_t ReplyCompressedDataSizeInBytes() const { return compressedBytes; }

    void ResampleData (unsigned int fromRate, unsigned int toRate);
    void resampleFloatData (unsigned int fromRate, unsigned int toRate);

    // Codec
    /** False, with the wave left empty, when there is no float data or when the stream would
        be longer than kMaxStreamBits: such a wave is refused, never cut. */
    bool compressFloatData();
    void convert_and_uppend_block (long first, long count, int magnitudeBits);
    void decompressToFloatData (int padFrames);

    void InitCounters (uint32_t& bitPosition, uint32_t& blockCounter, uint8_t& sampleWidth, uint32_t& samplesDelivered,
                       uint32_t& magnitudeMask, uint32_t& signMask, uint32_t& alignShift) const;
    void UpdateBlock (uint32_t& bitPosition, uint32_t& blockCounter, uint8_t& sampleWidth, uint32_t& magnitudeMask,
                      uint32_t& signMask, uint32_t& alignShift) const;
    bool FillBufferWithSampleData (long numSamples, float* out, uint32_t& bitPosition, uint32_t& blockCounter,
                                   uint8_t& sampleWidth, uint32_t& samplesDelivered, uint32_t& magnitudeMask,
                                   uint32_t& signMask, uint32_t& alignShift) const;
    bool IsCompressedWaveDataPlayedCompletely (unsigned long bitPosition) const;

    // Bit-level primitives on the stream
    void putBitToBuff (bool bit);
    void putByteToBuff (unsigned char value);
    unsigned char ReadByteFromBuff (unsigned long bitPosition) const;
    float replyFloatByBitCounter (unsigned long bitPosition, unsigned char width) const;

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
    uint32_t* magnitudes = nullptr;
    unsigned char* compressedData = nullptr;
    uint32_t compressedBits = 0;
    uint8_t blockSize = kBlockSize;
    std::string path;
    std::string displayName;

private:
    void releaseStream();
    uint32_t readBits (uint64_t bitPos, unsigned width) const;
    void decodeRun (uint64_t bitPos, unsigned width, float* out, size_t count) const;
    void appendField (uint32_t code, unsigned width);

    size_t compressedBytes = 0;
    size_t readableBytes = 0; // stream bytes readers may use; later bytes read as zero
    size_t writeCapacity = 0; // bytes of compressedData usable by the append primitives while encoding
    size_t magnitudesCount = 0;
};
