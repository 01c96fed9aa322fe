#pragma once

#include "BlockStreamFormat.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <juce_core/juce_core.h>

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

/**
    The block codec's building blocks, shared by the encoder, the decoders and the reading
    cursor of a sample: the quantisation of a float to its working word, the widths of
    blocks, big-endian words, and the decoders of runs of values (portable, SSE2, AVX2).
*/
namespace BlockCodec
{
// Values are quantised to 24-bit magnitudes: x * 2^23 truncated, so 1.0 is 2^23 and the
// largest storable magnitude is 2^24 - 1 (just under 2.0).
constexpr float kQuantScale = 8388608.0f;          // 2^23
constexpr float kDequantScale = 1.0f / 8388608.0f; // 2^-23, exact in float
constexpr uint32_t kSignBit = 0x80000000u;

// A header holds magnitude bits + 1; the encoder never needs more than 24 magnitude bits.
constexpr unsigned kMaxWidth = 25;
constexpr unsigned kHeaderBits = 8;

constexpr uint64_t kMaxStreamBits = BlockStreamFormat::kMaxStreamBits;

// Widest possible block: 8 header bits + 201 values of 25 bits. A wave of at most this many
// values fits the stream limit whatever its values; a longer one may still fit when quiet.
constexpr uint64_t kMaxEncodableSamples =
    (kMaxStreamBits / (kHeaderBits + kMaxWidth * BlockStreamFormat::kBlockSize)) * BlockStreamFormat::kBlockSize;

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
    constexpr uint64_t fullBlockBits = kHeaderBits + BlockStreamFormat::kBlockSize;
    const uint64_t fullBlocks = bits / fullBlockBits;
    const uint64_t rest = bits - fullBlocks * fullBlockBits;
    return fullBlocks * BlockStreamFormat::kBlockSize + (rest > kHeaderBits ? rest - kHeaderBits : 0);
}


/** The portable decoder of `count` (at most 201) values of `width` bits from bit `bitPos`,
    all inside the stream. First the raw bits: one unaligned 8-byte read, shifted to its bit,
    holds two values (7 + 2 * 25 bits <= 64) at its top; the positions don't depend on the
    values, so the reads overlap. Then, four values at a time where SSE2 exists (every
    x86-64), the two fields of each word are split, and sign and magnitude become floats. */
inline void decodeWords (const unsigned char* data, uint64_t bitPos, unsigned width, float* out, size_t count)
{
    uint64_t words[(BlockStreamFormat::kBlockSize + 1) / 2];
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
/** True where the processor has AVX2. Inline: the decoders ask at every run. */
inline bool cpuHasAvx2()
{
    static const bool available = []
    {
        __builtin_cpu_init(); // in case we run before the runtime has done it
        return __builtin_cpu_supports ("avx2") != 0;
    }();
    return available;
}
/** Eight values per step where the processor has AVX2 (see the definition). */
void decodeGroupsAvx2 (const unsigned char* data, unsigned phase, unsigned width, size_t groups, float* out);
#endif
} // namespace BlockCodec
