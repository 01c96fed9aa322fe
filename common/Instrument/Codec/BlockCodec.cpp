#include "BlockCodec.h"

namespace BlockCodec
{
#if KORV_CODEC_AVX2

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
} // namespace BlockCodec
