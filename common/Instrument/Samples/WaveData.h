#pragma once

#include "BlockStreamFormat.h"
#include "SampleRateRange.h"
#include "StreamView.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CSampleFile;
class CWaveEncoder;

/**
    One sample of an instrument. Between operations it holds its audio only as the
    compressed block bit stream (blocks of 201 values, each block opened by an 8-bit
    header giving the bits per value), which is also the payload of a ".kci" wave record.

    A wave is either empty, in float form (only during one load or one rate conversion)
    or in compressed form. Objects are owned by a CWaveDataPool and never copied.

    A compressed wave owns its whole stream (a sample read from an audio file, converted, or
    short), or it is a long sample of an opened instrument file: then it owns the stream's
    head, the blocks of its first kHeadFrames frames, and the rest stays in the file
    (CSampleFile) until a reader asks for it. CSampleStreamer then reads it on its own thread,
    and the readers that need it whole (a save, a conversion, a check) read it themselves.
    Every byte a decoder reads is memory the wave owns: a file cut short, rewritten or gone
    makes the rest unreadable, never a reader stop.
*/
class CWaveData
{
public:
    static constexpr uint8_t kBlockSize = BlockStreamFormat::kBlockSize;
    static constexpr size_t kStreamPadding = BlockStreamFormat::kStreamPadding;
    static constexpr uint32_t kMaxStreamBits = BlockStreamFormat::kMaxStreamBits;
    static constexpr uint32_t kMinSampleRate = SampleRateRange::kMinSampleRate;
    static constexpr uint32_t kMaxSampleRate = SampleRateRange::kMaxSampleRate;

    /** Frames of a long sample of an opened file that are kept in memory from the start, so
        that a note or an audition starts at once while the rest is read: 186 ms at 44.1 kHz,
        time for a disk to answer. Every head is written once into fresh memory while the file
        opens (13 µs a page on these machines), so heads are kept short: at 32768 frames a
        1 GB file opened in 3.8 times the time of `cat` and a 64 MB one took 0.89 of its size. */
    static constexpr uint32_t kHeadFrames = 8192;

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
    /** A sample of an opened file whose stream of `bits` bits starts at `offset` in `file`,
        followed there by the rest of its `dataBytes` (the record's name); the caller has checked
        the stream. `head` (made with new[], owned from now on) holds its first `headBits` bits,
        whole blocks, in floor(headBits / 8) + 1 bytes followed by kStreamPadding zero bytes. */
    CWaveData (std::shared_ptr<const CSampleFile> file, uint64_t offset, unsigned char* head, uint64_t headBits,
               uint32_t bits, unsigned char channels, uint32_t rate, uint32_t samples, size_t dataBytes);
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
    /** The stream the wave owns: the whole of it, or only its head for a sample whose rest is
        in its file (see IsInFile; ReadWholeStream reads it all). */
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
    /** The stream's start as far as `frames` frames reach, for a reader that decodes only
        those (a level measured on the message thread): the wave's own bytes when they reach,
        else read from its file into `scratch` (checked; only the head when that fails). Not
        for the audio thread. */
    CStreamView PrefixView (uint32_t frames, std::vector<unsigned char>& scratch) const;
    bool IsCompressedWaveDataPlayedCompletely (unsigned long bitPosition) const;

    // Bit-level primitives on the stream (the writing ones are CWaveEncoder's)
    unsigned char ReadByteFromBuff (unsigned long bitPosition) const;
    float replyFloatByBitCounter (unsigned long bitPosition, unsigned char width) const;

    /** The opened file the rest of the stream is in, or null when the wave owns it all. */
    const CSampleFile* ReplyFile() const { return file.get(); }
    std::shared_ptr<const CSampleFile> shareFile() const { return file; }
    bool IsInFile() const { return file != nullptr; }
    /** False when the rest of the stream is in a file that was changed since it was opened (or
        could not be read): the wave plays its head only and its stream cannot be had whole. A
        wave that owns its stream is always readable. Asks the file (a cheap status call). */
    bool IsReadable() const;
    /** Fills `out` with the whole stream (floor(bits / 8) + 1 bytes and kStreamPadding zeros)
        for a reader that needs all of it: from memory when the wave has it, else from its file,
        checked. False, with `reason`, when the file can no longer give it as it was opened. Not
        for the audio thread. */
    bool ReadWholeStream (std::vector<unsigned char>& out, std::string* reason = nullptr) const;
    /** Reads the rest of the stream into memory the wave owns and lets the file go; false, the
        wave unchanged, when the file can no longer give it as it was opened. */
    bool BringIntoMemory (std::string* reason = nullptr);

    /** The float form, for tests and the rate converter; null in compressed form. */
    const float* ReplyFloatData() const { return floatData; }

    /** Decodes the whole stream into `out` (ReplySamplesCount() values) and leaves the wave
        as it is: the non-destructive form of decompressToFloatData, for measuring and checks. */
    void decodeToBuffer (float* out) const;

    float* floatData = nullptr;
    /** Set by readByJuce when the file was longer than kMaxSecondsLoaded: only its start was
        read, and the user is told so. */
    bool cutToLimit = false;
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

    //==============================================================================
    // For CSampleStreamer only

    /** The rest of the stream was asked for since the last call (clears the request). */
    bool TakeStreamRequest() const { return streamWanted.exchange (false, std::memory_order_acq_rel); }
    /** Where the streamer reads: the stream's offset in the file and its bytes there. */
    uint64_t ReplyFileOffset() const { return fileOffset; }
    size_t ReplyStreamBytes() const { return (size_t) (compressedBits / 8) + 1; }
    /** Takes `stream` (made with new[], padded, as ReadWholeStream fills it) as the whole
        stream; false when one is there already (the caller keeps `stream`). */
    bool AdoptWholeStream (unsigned char* stream) const;
    /** Lets the whole stream go once no decoder is inside it; the bytes freed (0: none held). */
    size_t DropWholeStream() const;
    bool HoldsWholeStream() const { return wholeStream.load (std::memory_order_acquire) != nullptr; }
    /** The streamer's clock at the last read of the wave. */
    uint32_t ReplyLastUse() const { return lastUse.load (std::memory_order_relaxed); }
    uint64_t streamSerial = 0;

private:
    /** The stream the wave owns: all of it, or the head of a sample in a file. */
    CStreamView ownedView() const;
    void requestStream() const;

    // A long sample of an opened file: compressedData is its head, the rest is in `file`.
    std::shared_ptr<const CSampleFile> file;
    uint64_t fileOffset = 0;
    uint64_t headBits = 0;
    // The whole stream once read (owned, made with new[]). The audio thread reads it only
    // between a `readers` increment and decrement; it is freed only after it was taken away
    // and no reader is inside it (by the streamer past its budget, or when the wave goes).
    mutable std::atomic<unsigned char*> wholeStream { nullptr };
    mutable std::atomic<int> readers { 0 };
    mutable std::atomic<bool> streamWanted { false };
    mutable std::atomic<uint32_t> lastUse { 0 };

    size_t compressedBytes = 0;
    size_t readableBytes = 0; // stream bytes readers may use; later bytes read as zero
};
