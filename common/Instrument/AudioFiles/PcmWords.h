#pragma once

#include <cstddef>
#include <cstdint>

/**
    Integer PCM values to the floats a sample holds: each value at the top of a 32-bit word,
    the word over 2^31 - 1, as JUCE's integer readers give it.

    For a word of at most 24 significant bits (16- and 24-bit values, and narrower) the
    float of that quotient is the word times 2^-31 in float arithmetic, exactly: the word is
    a float without rounding, the product only moves its exponent, and the exact quotient
    differs from it by 2^-31 of itself, far less than half the step to the next float. So these loops
    need no division and no double, which the compiler can keep in vector registers.
*/
namespace PcmWords
{
constexpr float kWordScale = 0x1p-31f;

/** The float of a 32-bit word of any width, as JUCE divides it. */
inline float fromWord (int32_t word)
{
    return (float) ((double) word / 2147483647.0);
}

/** Four bytes as a little-endian word, on any processor (compilers make it one load). */
inline uint32_t littleEndian32 (const unsigned char* bytes)
{
    return (uint32_t) bytes[0] | ((uint32_t) bytes[1] << 8) | ((uint32_t) bytes[2] << 16) | ((uint32_t) bytes[3] << 24);
}

/** `count` 16-bit little-endian values from `bytes`. */
inline void fromLittleEndian16 (const unsigned char* bytes, size_t count, float* out)
{
    for (size_t i = 0; i < count; ++i, bytes += 2)
        out[i] = (float) (int32_t) (((uint32_t) bytes[0] << 16) | ((uint32_t) bytes[1] << 24)) * kWordScale;
}

/** `count` 24-bit little-endian values from `bytes`: four values from three 32-bit loads,
    which read no byte past the last value. */
inline void fromLittleEndian24 (const unsigned char* bytes, size_t count, float* out)
{
    size_t i = 0;
    for (; i + 4 <= count; i += 4, bytes += 12)
    {
        const uint32_t a = littleEndian32 (bytes), b = littleEndian32 (bytes + 4), c = littleEndian32 (bytes + 8);
        out[i] = (float) (int32_t) (a << 8) * kWordScale;
        out[i + 1] = (float) (int32_t) (((a >> 24) << 8) | (b << 16)) * kWordScale;
        out[i + 2] = (float) (int32_t) (((b >> 16) << 8) | (c << 24)) * kWordScale;
        out[i + 3] = (float) (int32_t) (c & 0xffffff00u) * kWordScale;
    }
    for (; i < count; ++i, bytes += 3)
        out[i] = (float) (int32_t) (((uint32_t) bytes[0] << 8) | ((uint32_t) bytes[1] << 16)
                                    | ((uint32_t) bytes[2] << 24))
                 * kWordScale;
}
} // namespace PcmWords
