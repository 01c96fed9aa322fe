/*
 * Tells whether an Ogg stream is intact: intact reads pages from position 0 one after another,
 * each as the 27-byte header, its segment table and a body as long as the table's entries summed,
 * and compares each page's recomputed CRC with the stated one. A short read, a wrong capture
 * pattern or a page after the end-of-stream page fails it.
 */
#include "OggPages.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <juce_core/juce_core.h>
#include <vector>

namespace
{
/** A page header: "OggS", version, flags, granule position (8), serial (4), sequence (4),
    CRC (4), segment count. */
constexpr int kHeaderBytes = 27;
constexpr int kCrcOffset = 22;
constexpr uint8_t kEndOfStream = 0x04;

/** Ogg's CRC-32: polynomial 0x04c11db7, not reflected, starting at 0. */
const std::array<uint32_t, 256>& crcTable()
{
    static const auto table = []
    {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t r = i << 24;
            for (int b = 0; b < 8; ++b)
                r = (r & 0x80000000u) != 0 ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    return table;
}

uint32_t crc (uint32_t value, const unsigned char* data, size_t size)
{
    const auto& table = crcTable();
    for (size_t i = 0; i < size; ++i)
        value = (value << 8) ^ table[((value >> 24) ^ data[i]) & 0xff];
    return value;
}
} // namespace

bool COggPages::intact (juce::InputStream& in)
{
    if (! in.setPosition (0))
        return false;
    bool ended = false;
    std::vector<unsigned char> body;
    while (! in.isExhausted())
    {
        // Room for the header and the largest segment table, whose count is one byte (at most
        // 255).
        unsigned char header[kHeaderBytes + 255];
        if (ended || in.read (header, kHeaderBytes) != kHeaderBytes || std::memcmp (header, "OggS", 4) != 0 ||
            header[4] != 0)
            return false;
        const int segments = header[26];
        if (in.read (header + kHeaderBytes, segments) != segments)
            return false;
        size_t bodyBytes = 0;
        for (int s = 0; s < segments; ++s)
            bodyBytes += header[kHeaderBytes + s];
        body.resize (bodyBytes);
        if (bodyBytes > 0 && in.read (body.data(), (int) bodyBytes) != (int) bodyBytes)
            return false;

        const uint32_t stated = (uint32_t) header[kCrcOffset] | (uint32_t) header[kCrcOffset + 1] << 8 |
                                (uint32_t) header[kCrcOffset + 2] << 16 | (uint32_t) header[kCrcOffset + 3] << 24;
        // The CRC covers the page with its own field as zeros, so the stated value is taken out
        // first.
        std::memset (header + kCrcOffset, 0, 4);
        const uint32_t computed = crc (crc (0, header, (size_t) (kHeaderBytes + segments)), body.data(), bodyBytes);
        if (computed != stated)
            return false;
        ended = (header[5] & kEndOfStream) != 0;
    }
    // An empty stream, or one whose last page lacks the end flag, is not intact.
    return ended;
}
