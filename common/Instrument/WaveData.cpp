#include "WaveData.h"

#include "AudioFileReader.h"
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

// SSE2 is part of every x86-64 processor; AVX2 is used only when the processor reports it,
// through GCC's and Clang's per-function targets. Other processors take the portable code.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define KORV_CODEC_SSE2 1
#else
#define KORV_CODEC_SSE2 0
#endif
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define KORV_CODEC_AVX2 1
#else
#define KORV_CODEC_AVX2 0
#endif

namespace
{
// Values are quantised to 24-bit magnitudes: x * 2^23 truncated, so 1.0 is 2^23 and the
// largest storable magnitude is 2^24 - 1 (just under 2.0).
constexpr float kQuantScale = 8388608.0f;          // 2^23
constexpr float kDequantScale = 1.0f / 8388608.0f; // 2^-23, exact in float
constexpr uint32_t kSignBit = 0x80000000u;

// A header holds magnitude bits + 1; the encoder never needs more than 24 magnitude bits.
constexpr unsigned kMaxWidth = 25;
constexpr unsigned kHeaderBits = 8;

constexpr uint64_t kMaxStreamBits = CWaveData::kMaxStreamBits;

// Widest possible block: 8 header bits + 201 values of 25 bits. A wave of at most this many
// values fits the stream limit whatever its values; a longer one may still fit when quiet.
constexpr uint64_t kMaxEncodableSamples =
    (kMaxStreamBits / (kHeaderBits + kMaxWidth * CWaveData::kBlockSize)) * CWaveData::kBlockSize;

// The cursor's tables, indexed by header value 0..32 (the tables cover a whole 32-bit field
// even though headers above 25 are clamped before use).
struct WidthTables
{
    uint32_t magnitudeMask[33];
    uint32_t signMask[33];
    uint32_t alignShift[33];
};

constexpr WidthTables makeWidthTables()
{
    WidthTables t{};
    for (unsigned w = 0; w <= 32; ++w)
    {
        t.magnitudeMask[w] = w >= 2 ? (uint32_t)((1ull << (w - 1)) - 1) : 0u;
        t.signMask[w] = w >= 2 ? (uint32_t)(1ull << (w - 1)) : 0u;
        t.alignShift[w] = 32u - w;
    }
    return t;
}

constexpr WidthTables kWidthTables = makeWidthTables();

// JUCE's own 64-bit swap goes through inline assembly on GCC, which the optimiser cannot
// see through; the compilers' intrinsics become single instructions.
inline uint64_t swapBytes64 (uint64_t value)
{
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_bswap64 (value);
#elif defined(_MSC_VER)
    return _byteswap_uint64 (value);
#else
    value = ((value & 0x00ff00ff00ff00ffull) << 8) | ((value >> 8) & 0x00ff00ff00ff00ffull);
    value = ((value & 0x0000ffff0000ffffull) << 16) | ((value >> 16) & 0x0000ffff0000ffffull);
    return (value << 32) | (value >> 32);
#endif
}

inline uint64_t loadBigEndian64 (const unsigned char* bytes)
{
    uint64_t word;
    std::memcpy (&word, bytes, sizeof (word));
#if JUCE_BIG_ENDIAN
    return word;
#else
    return swapBytes64 (word);
#endif
}

inline void storeBigEndian64 (unsigned char* bytes, uint64_t word)
{
#if !JUCE_BIG_ENDIAN
    word = swapBytes64 (word);
#endif
    std::memcpy (bytes, &word, sizeof (word));
}

/** The working word of one value: its magnitude with the sign in bit 31. The sign follows
    x, not the truncated magnitude, so a tiny negative value keeps its sign bit (but -0.0 and
    NaN have none). Worked on the float's bits, without branches, so that the loops over it
    become vector code. */
inline uint32_t quantize (float x)
{
    constexpr uint32_t kLargestValueBits = 0x3fffffffu; // 2 - 2^-23: magnitude 2^24 - 1
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    uint32_t magnitudeBits = bits & 0x7fffffffu;
    magnitudeBits &= 0u - (uint32_t)(magnitudeBits <= 0x7f800000u); // NaN: 0
    const uint32_t sign = (bits & kSignBit) & (0u - (uint32_t)(magnitudeBits != 0));
    magnitudeBits = std::min (magnitudeBits, kLargestValueBits); // 2.0 and beyond, infinity
    float magnitude;
    std::memcpy (&magnitude, &magnitudeBits, sizeof (magnitude));
    return (uint32_t)(int32_t)(magnitude * kQuantScale) | sign;
}

/** The largest |x| of the values, NaN counting as 0. */
inline float largestMagnitude (const float* values, size_t count)
{
    size_t i = 0;
    float largest = 0.0f;
#if KORV_CODEC_SSE2
    // maxps gives its second operand when the first is NaN: NaNs are skipped.
    const __m128 absMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    __m128 a = _mm_setzero_ps(), b = _mm_setzero_ps();
    for (; i + 8 <= count; i += 8)
    {
        a = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (values + i), absMask), a);
        b = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (values + i + 4), absMask), b);
    }
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, _mm_max_ps (a, b));
    for (float lane : lanes)
        largest = std::max (largest, lane);
#endif
    for (; i < count; ++i)
    {
        const float magnitude = std::fabs (values[i]);
        largest = magnitude > largest ? magnitude : largest;
    }
    return largest;
}

/** Significant bits of m (0 for 0). m is below 2^24 here. */
inline unsigned bitLength (uint32_t m)
{
    return m == 0 ? 0u : (unsigned)juce::findHighestSetBit (m) + 1u;
}

/** A w-bit sign-and-magnitude field as a float. A negative zero comes back as +0. */
inline float fieldToFloat (uint32_t field, unsigned width)
{
    const uint32_t magnitudeMask = kWidthTables.magnitudeMask[width];
    const int32_t negative = -(int32_t)(field >> (width - 1)); // 0 or -1
    const int32_t magnitude = (int32_t)(field & magnitudeMask);
    return (float)((magnitude ^ negative) - negative) * kDequantScale;
}

/** Most values a stream of `bits` bits can carry when every block spends at least one bit
    per value (all the encoder writes): 8 header bits + 201 bits per full block. */
inline uint64_t maxSamplesForBits (uint64_t bits)
{
    constexpr uint64_t fullBlockBits = kHeaderBits + CWaveData::kBlockSize;
    const uint64_t fullBlocks = bits / fullBlockBits;
    const uint64_t rest = bits - fullBlocks * fullBlockBits;
    return fullBlocks * CWaveData::kBlockSize + (rest > kHeaderBits ? rest - kHeaderBits : 0);
}

inline uint32_t clampToU32 (unsigned long value)
{
    return (uint32_t)std::min<unsigned long long> (value, std::numeric_limits<uint32_t>::max());
}

/** The portable decoder of `count` (at most 201) values of `width` bits from bit `bitPos`,
    all inside the stream. First the raw bits: one unaligned 8-byte read, shifted to its bit,
    holds two values (7 + 2 * 25 bits <= 64) at its top; the positions don't depend on the
    values, so the reads overlap. Then, four values at a time where SSE2 exists (every
    x86-64), the two fields of each word are split, and sign and magnitude become floats. */
void decodeWords (const unsigned char* data, uint64_t bitPos, unsigned width, float* out, size_t count)
{
    uint64_t words[(CWaveData::kBlockSize + 1) / 2];
    const size_t wordCount = (count + 1) / 2;
    const uint64_t step = 2ull * width;
    for (size_t k = 0; k < wordCount; ++k, bitPos += step)
        words[k] = loadBigEndian64 (data + (bitPos >> 3)) << (bitPos & 7);

    // Each value, top-aligned in 32 bits: sign in bit 31, then the magnitude bits.
    const unsigned magnitudeShift = 33 - width;
    size_t i = 0;
#if KORV_CODEC_SSE2
    const __m128i highHalves = _mm_set_epi32 (-1, 0, -1, 0);
    const __m128i secondShift = _mm_cvtsi32_si128 ((int)width);
    const __m128i downShift = _mm_cvtsi32_si128 ((int)magnitudeShift);
    const __m128 scale = _mm_set1_ps (kDequantScale);
    for (; i + 4 <= count; i += 4)
    {
        const __m128i pair = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (words + i / 2));
        const __m128i first = _mm_srli_epi64 (pair, 32);
        const __m128i second = _mm_and_si128 (_mm_sll_epi64 (pair, secondShift), highHalves);
        const __m128i top = _mm_or_si128 (first, second);
        const __m128i negative = _mm_srai_epi32 (top, 31);
        const __m128i magnitude = _mm_srl_epi32 (_mm_slli_epi32 (top, 1), downShift);
        const __m128i value = _mm_sub_epi32 (_mm_xor_si128 (magnitude, negative), negative);
        _mm_storeu_ps (out + i, _mm_mul_ps (_mm_cvtepi32_ps (value), scale));
    }
#endif
    for (; i < count; ++i)
    {
        const uint64_t word = (i & 1) != 0 ? words[i / 2] << width : words[i / 2];
        const uint32_t top = (uint32_t)(word >> 32);
        const int32_t negative = -(int32_t)(top >> 31);
        const int32_t magnitude = (int32_t)((uint64_t)(uint32_t)(top << 1) >> magnitudeShift);
        out[i] = (float)((magnitude ^ negative) - negative) * kDequantScale;
    }
}

#if KORV_CODEC_AVX2
bool cpuHasAvx2()
{
    static const bool available = []
    {
        __builtin_cpu_init(); // in case we run before the runtime has done it
        return __builtin_cpu_supports ("avx2") != 0;
    }();
    return available;
}

/** Eight values per step where the processor has AVX2. Eight values of w bits are exactly
    w bytes, so every group of eight starts at the same bit within its first byte: one byte
    shuffle (each value's four bytes, big-endian, into a 32-bit lane) and one shift per lane,
    both fixed for the whole run, put every value's sign at bit 31. The caller keeps every
    16-byte read inside the array. */
__attribute__ ((target ("avx2"))) void decodeGroupsAvx2 (const unsigned char* data, unsigned phase, unsigned width,
                                                         size_t groups, float* out)
{
    if (groups == 0)
        return;
    const unsigned upperStart = (phase + 4 * width) >> 3; // the upper four values' first byte
    alignas (32) int8_t shuffle[32];
    alignas (32) int32_t shifts[8];
    for (unsigned j = 0; j < 8; ++j)
    {
        const unsigned bit = phase + j * width;
        const unsigned first = (bit >> 3) - (j >= 4 ? upperStart : 0);
        int8_t* lane = shuffle + (j >= 4 ? 16 : 0) + 4 * (j & 3);
        for (unsigned b = 0; b < 4; ++b)
            lane[b] = (int8_t)(first + 3 - b);
        shifts[j] = (int32_t)(bit & 7);
    }
    const __m256i shuffleMask = _mm256_load_si256 (reinterpret_cast<const __m256i*> (shuffle));
    const __m256i laneShift = _mm256_load_si256 (reinterpret_cast<const __m256i*> (shifts));
    const __m128i downShift = _mm_cvtsi32_si128 ((int)(33 - width));
    const __m256 scale = _mm256_set1_ps (kDequantScale);
    for (size_t g = 0; g < groups; ++g, data += width, out += 8)
    {
        const __m128i lower = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (data));
        const __m128i upper = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (data + upperStart));
        const __m256i bytes = _mm256_inserti128_si256 (_mm256_castsi128_si256 (lower), upper, 1);
        const __m256i top = _mm256_sllv_epi32 (_mm256_shuffle_epi8 (bytes, shuffleMask), laneShift);
        const __m256i negative = _mm256_srai_epi32 (top, 31);
        const __m256i magnitude = _mm256_srl_epi32 (_mm256_slli_epi32 (top, 1), downShift);
        const __m256i value = _mm256_sub_epi32 (_mm256_xor_si256 (magnitude, negative), negative);
        _mm256_storeu_ps (out, _mm256_mul_ps (_mm256_cvtepi32_ps (value), scale));
    }
}
#endif
} // namespace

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
    // Bits after the stream's end read as zero, whatever the array holds there.
    const uint64_t limit = std::min<uint64_t> ((uint64_t) readableBytes * 8, compressedBits);
    if (width == 0 || bitPos >= limit)
        return 0;
    const uint64_t first = bitPos >> 3;
    uint64_t word = 0;
    if (first + 8 <= readLimit())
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
    if (bitPos + (uint64_t)count * width > std::min<uint64_t> ((uint64_t) readableBytes * 8, compressedBits))
    {
        // Only a damaged stream gets here: its values run past the bytes present.
        decodeChecked (bitPos, width, out, count);
        return;
    }

    // The fast decoders read whole words: 8 bytes from the first byte of each pair of values.
    // An owned array has the padding for them; a stream at the very end of a file has not,
    // and its last values take the checked path.
    const uint64_t arrayBytes = readLimit();
    const uint64_t lastPairBit = bitPos + (uint64_t) ((count - 1) & ~(size_t) 1) * width;
    if (count > 0 && (lastPairBit >> 3) + 8 > arrayBytes)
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
