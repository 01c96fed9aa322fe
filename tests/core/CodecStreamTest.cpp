// The block bit stream: encoder against an independent bit-by-bit reference, decoders
// against exact expected values, the reading cursor, and streams adopted from outside.
#include "WaveData.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr double kStep = 1.0 / 8388608.0; // 2^-23, one quantisation step
constexpr uint32_t kLargest = (1u << 24) - 1;

/** A wave in float form holding `values`, compressed at once. */
std::unique_ptr<CWaveData> makeWave (const std::vector<float>& values, int channels)
{
    auto wave = std::make_unique<CWaveData>();
    wave->floatData = new float[values.size() + 1];
    std::copy (values.begin(), values.end(), wave->floatData);
    wave->samplesCount = (uint32_t)values.size();
    wave->channelsCount = channels;
    wave->stereo = channels == 2;
    wave->sampleRate = 44100;
    wave->compressFloatData();
    return wave;
}

/** Adopts a copy of `bytes` the way the file loader does: payload plus zeroed padding. */
std::unique_ptr<CWaveData> adopt (const std::vector<uint8_t>& bytes, unsigned long bits, unsigned long samples,
                                  unsigned char channels = 1)
{
    auto* data = new unsigned char[bytes.size() + CWaveData::kStreamPadding]();
    if (!bytes.empty())
        std::memcpy (data, bytes.data(), bytes.size());
    return std::make_unique<CWaveData> (data, bits, channels, 44100, samples, bytes.size());
}

/** The value a sample must decode to, straight from the format's definition. */
struct Quantised
{
    bool negative;
    uint32_t magnitude;
};

Quantised referenceQuantise (float x)
{
    if (std::isnan (x))
        return {false, 0};
    if (std::fabs (x) >= 2.0f)
        return {x < 0.0f, kLargest};
    return {x < 0.0f, (uint32_t)std::fabs (std::trunc ((double)x * 8388608.0))};
}

float referenceValue (float x)
{
    const auto q = referenceQuantise (x);
    return (float)((q.negative ? -1.0 : 1.0) * q.magnitude * kStep);
}

/** The stream built one bit at a time, as the format lays it out. */
std::vector<uint8_t> referenceStream (const std::vector<float>& values, uint64_t& bits)
{
    std::vector<bool> stream;
    auto put = [&] (uint32_t value, unsigned width)
    {
        for (unsigned b = width; b-- > 0;)
            stream.push_back (((value >> b) & 1u) != 0);
    };
    for (size_t first = 0; first < values.size(); first += 201)
    {
        const size_t last = std::min (values.size(), first + 201);
        uint32_t largest = 0;
        for (size_t i = first; i < last; ++i)
            largest = std::max (largest, referenceQuantise (values[i]).magnitude);
        unsigned n = 0;
        while (n < 24 && (largest >> n) != 0)
            ++n;
        put (n + 1, 8);
        for (size_t i = first; i < last; ++i)
        {
            const auto q = referenceQuantise (values[i]);
            put (q.negative ? 1u : 0u, 1);
            put (q.magnitude, n);
        }
    }
    bits = stream.size();
    std::vector<uint8_t> bytes (bits / 8 + 1, 0);
    for (size_t k = 0; k < stream.size(); ++k)
        if (stream[k])
            bytes[k / 8] |= (uint8_t)(0x80u >> (k % 8));
    return bytes;
}

struct Cursor
{
    uint32_t bitPosition = 0, blockCounter = 0, samplesDelivered = 0;
    uint8_t sampleWidth = 0;
    uint32_t magnitudeMask = 0, signMask = 0, alignShift = 0;

    explicit Cursor (const CWaveData& wave)
    {
        wave.InitCounters (bitPosition, blockCounter, sampleWidth, samplesDelivered, magnitudeMask, signMask,
                           alignShift);
    }

    bool fill (const CWaveData& wave, long n, float* out)
    {
        return wave.FillBufferWithSampleData (n, out, bitPosition, blockCounter, sampleWidth, samplesDelivered,
                                              magnitudeMask, signMask, alignShift);
    }
};

/** Every value through the cursor, `request` values per call. */
std::vector<float> readByCursor (const CWaveData& wave, long request)
{
    std::vector<float> all;
    Cursor cursor (wave);
    std::vector<float> buffer ((size_t)request);
    bool ended = false;
    while (!ended)
    {
        ended = cursor.fill (wave, request, buffer.data());
        all.insert (all.end(), buffer.begin(), buffer.end());
    }
    all.resize (wave.ReplySamplesCount());
    return all;
}

std::vector<float> readWhole (const CWaveData& wave)
{
    std::vector<float> all (wave.ReplySamplesCount() + 1, 123.0f);
    wave.decodeToBuffer (all.data());
    EXPECT_EQ (all.back(), 123.0f) << "wrote past the samples";
    all.pop_back();
    return all;
}

std::vector<uint8_t> streamBytes (const CWaveData& wave)
{
    const auto* data = wave.ReplyDataPtr();
    return std::vector<uint8_t> (data, data + wave.ReplyCompressedDataSizeInBits() / 8 + 1);
}

/** A loud start decaying to silence, with some noise: blocks of many different widths. */
std::vector<float> decayingNoise (size_t count, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> values (count);
    for (size_t i = 0; i < count; ++i)
        values[i] = noise (random) * (float)std::exp (-12.0 * (double)i / (double)count);
    for (size_t i = count * 9 / 10; i < count; ++i)
        values[i] = 0.0f;
    return values;
}
} // namespace

TEST (CodecStream, WorkedExampleGivesTheDocumentedBytes)
{
    auto wave = makeWave ({0.5f, -0.25f, 0.0f, 0.75f}, 1);
    EXPECT_EQ (wave->ReplyFloatData(), nullptr);
    ASSERT_NE (wave->ReplyDataPtr(), nullptr);
    EXPECT_EQ (wave->ReplyCompressedDataSizeInBits(), 104u);
    EXPECT_EQ (wave->ReplyCompressedDataSizeInBytes(), 14u);
    const std::vector<uint8_t> expected{0x18, 0x40, 0x00, 0x00, 0xA0, 0x00, 0x00,
                                        0x00, 0x00, 0x00, 0x60, 0x00, 0x00, 0x00};
    EXPECT_EQ (streamBytes (*wave), expected);
    for (size_t i = 0; i < CWaveData::kStreamPadding; ++i)
        EXPECT_EQ (wave->ReplyDataPtr()[14 + i], 0) << "padding byte " << i;

    const std::vector<float> decoded{0.5f, -0.25f, 0.0f, 0.75f};
    EXPECT_EQ (readWhole (*wave), decoded);
    EXPECT_EQ (readByCursor (*wave, 3), decoded);
}

TEST (CodecStream, SingleZeroAndEmptyWave)
{
    auto zero = makeWave ({0.0f}, 1);
    EXPECT_EQ (zero->ReplyCompressedDataSizeInBits(), 9u);
    EXPECT_EQ (streamBytes (*zero), (std::vector<uint8_t>{0x01, 0x00}));

    auto empty = makeWave ({}, 1);
    EXPECT_EQ (empty->ReplyCompressedDataSizeInBits(), 0u);
    EXPECT_EQ (empty->ReplyCompressedDataSizeInBytes(), 1u);
    EXPECT_EQ (streamBytes (*empty), (std::vector<uint8_t>{0x00}));

    Cursor cursor (*empty);
    EXPECT_EQ (cursor.sampleWidth, 0);
    std::vector<float> out (50, 9.0f);
    EXPECT_TRUE (cursor.fill (*empty, 50, out.data()));
    EXPECT_EQ (out, std::vector<float> (50, 0.0f));
    EXPECT_TRUE (cursor.fill (*empty, 50, out.data()));
}

TEST (CodecStream, EncoderMatchesBitByBitReference)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> loud (-1.0f, 1.0f);
    const struct
    {
        const char* name;
        std::vector<float> values;
    } cases[] = {
        {"one value", {-0.123f}},
        {"200 values", decayingNoise (200, 1)},
        {"201 values", decayingNoise (201, 2)},
        {"202 values", decayingNoise (202, 3)},
        {"403 values", decayingNoise (403, 4)},
        {"long decay", decayingNoise (20000, 5)},
        {"silence", std::vector<float> (1000, 0.0f)},
        {"full scale", std::vector<float> (300, -1.0f)},
        {"out of range", {3.0f, -7.5f, 1.9999999f, -2.0f, 0.1f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        uint64_t bits = 0;
        const auto expected = referenceStream (c.values, bits);
        auto wave = makeWave (c.values, 1);
        EXPECT_EQ (wave->ReplyCompressedDataSizeInBits(), bits);
        EXPECT_EQ (streamBytes (*wave), expected);

        std::vector<float> values;
        for (float x : c.values)
            values.push_back (referenceValue (x));
        EXPECT_EQ (readWhole (*wave), values);
        EXPECT_EQ (readByCursor (*wave, 201), values);
    }
}

TEST (CodecStream, BlocksCountValuesAt201And202)
{
    // The first block is loud (0.75 needs 23 magnitude bits), the rest silent: the second
    // block's header, and its one value, follow right after 201 values of 24 bits.
    std::vector<float> values (202, 0.0f);
    values[0] = 0.75f;
    const struct
    {
        size_t count;
        uint32_t bits;
    } cases[] = {{201, 8 + 201 * 24}, {202, 8 + 201 * 24 + 8 + 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.count);
        auto wave = makeWave (std::vector<float> (values.begin(), values.begin() + (long)c.count), 1);
        EXPECT_EQ (wave->ReplyCompressedDataSizeInBits(), c.bits);
        EXPECT_EQ (wave->ReadByteFromBuff (0), 24);
        if (c.count == 202)
        {
            EXPECT_EQ (wave->ReadByteFromBuff (8 + 201 * 24), 1);
        }
        EXPECT_FLOAT_EQ (readWhole (*wave)[0], 0.75f);
    }
}

TEST (CodecStream, StereoBlockBoundaryFallsInsideAFrame)
{
    // 101 stereo frames: block one ends after the left value of frame 100; the right value
    // (full scale, so block two has header 25) comes after the second header.
    std::vector<float> values (202);
    for (size_t i = 0; i < 201; ++i)
        values[i] = (i % 2 == 0 ? 0.25f : -0.125f);
    values[201] = -1.0f;
    auto wave = makeWave (values, 2);
    const uint32_t secondHeader = 8 + 201 * 23; // 0.25 needs 22 magnitude bits
    EXPECT_EQ (wave->ReadByteFromBuff (0), 23);
    EXPECT_EQ (wave->ReadByteFromBuff (secondHeader), 25);
    EXPECT_EQ (wave->ReplyCompressedDataSizeInBits(), secondHeader + 8 + 25);

    // Frame by frame through the cursor: the request for frame 100 crosses the header.
    Cursor cursor (*wave);
    float frame[2];
    for (int f = 0; f < 100; ++f)
        ASSERT_FALSE (cursor.fill (*wave, 2, frame));
    EXPECT_FALSE (cursor.fill (*wave, 2, frame));
    EXPECT_EQ (frame[0], 0.25f);
    EXPECT_EQ (frame[1], -1.0f);
    EXPECT_TRUE (cursor.fill (*wave, 2, frame));
    EXPECT_EQ (readWhole (*wave)[201], -1.0f);
}

TEST (CodecStream, HeaderFollowsTheLoudestValue)
{
    const struct
    {
        float value;
        int header;
    } cases[] = {
        {0.0f, 1},   {-0.0f, 1}, {-1e-9f, 1}, {1.0f / 8388608.0f, 2}, {0.5f, 24}, {1.0f, 25},
        {-1.0f, 25}, {1.5f, 25}, {7.0f, 25},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        std::vector<float> values (201, 0.0f);
        values[100] = c.value;
        auto wave = makeWave (values, 1);
        EXPECT_EQ (wave->ReadByteFromBuff (0), c.header);
        EXPECT_EQ (wave->ReplyCompressedDataSizeInBits(), 8u + 201u * (uint32_t)c.header);
    }

    // A tiny negative value keeps its sign bit even though its magnitude is 0.
    auto tiny = makeWave ({-1e-9f}, 1);
    EXPECT_EQ (streamBytes (*tiny), (std::vector<uint8_t>{0x01, 0x80}));
}

TEST (CodecStream, DecodesExactlyTheTruncatedValue)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float in;
        double out;
    } cases[] = {
        {0.3f, 2516582 * kStep},
        {-0.3f, -2516582 * kStep},
        {-1e-9f, 0.0},
        {1.0f / 16777216.0f, 0.0}, // half a step
        {0.99999994f, 8388607 * kStep},
        {1.0f, 1.0},
        {-1.0f, -1.0},
        {1.9999999f, kLargest * kStep},
        {2.0f, kLargest * kStep},
        {-2.5f, -(double)kLargest * kStep},
        {inf, kLargest * kStep},
        {-inf, -(double)kLargest * kStep},
        {nan, 0.0},
        {1e-40f, 0.0}, // denormal
    };
    std::vector<float> values;
    for (const auto& c : cases)
        values.push_back (c.in);
    auto wave = makeWave (values, 1);
    const auto whole = readWhole (*wave);
    const auto cursor = readByCursor (*wave, 5);
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].in);
        EXPECT_EQ (whole[i], (float)cases[i].out);
        EXPECT_EQ (cursor[i], (float)cases[i].out);
        EXPECT_FALSE (std::signbit (whole[i]) && whole[i] == 0.0f) << "negative zero";
    }
}

TEST (CodecStream, CursorInPlayerRequestsEqualsWholeDecoding)
{
    // 10007 stereo frames: odd, so the last 100-frame request is partial.
    const auto values = decayingNoise (2 * 10007, 11);
    auto wave = makeWave (values, 2);
    const auto whole = readWhole (*wave);
    EXPECT_EQ (readByCursor (*wave, 200), whole);
    EXPECT_EQ (readByCursor (*wave, 1), whole);
    EXPECT_EQ (readByCursor (*wave, 201), whole);
    // Larger requests than one block are served too.
    EXPECT_EQ (readByCursor (*wave, 1000), whole);

    // And the destructive decoder agrees, behind its leading zero frames.
    wave->decompressToFloatData (3);
    EXPECT_EQ (wave->ReplyDataPtr(), nullptr);
    ASSERT_NE (wave->ReplyFloatData(), nullptr);
    EXPECT_EQ (wave->ReplySamplesCount(), whole.size());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (wave->ReplyFloatData()[i], 0.0f);
    EXPECT_TRUE (std::equal (whole.begin(), whole.end(), wave->ReplyFloatData() + 6));
}

TEST (CodecStream, CursorSignalsTheEndAfterTheLastFullRequest)
{
    auto wave = makeWave (std::vector<float> (400, 0.5f), 2);
    Cursor cursor (*wave);
    std::vector<float> out (200, 9.0f);
    EXPECT_FALSE (cursor.fill (*wave, 200, out.data()));
    EXPECT_FALSE (cursor.fill (*wave, 200, out.data())); // exactly the last value
    EXPECT_EQ (out, std::vector<float> (200, 0.5f));
    EXPECT_TRUE (cursor.fill (*wave, 200, out.data()));
    EXPECT_EQ (out, std::vector<float> (200, 0.0f));
    EXPECT_TRUE (cursor.fill (*wave, 200, out.data()));

    // A partial last request: the values, then zeros.
    auto shortWave = makeWave ({0.25f, 0.5f, 0.75f}, 1);
    Cursor second (*shortWave);
    EXPECT_TRUE (second.fill (*shortWave, 5, out.data()));
    EXPECT_EQ (std::vector<float> (out.begin(), out.begin() + 5), (std::vector<float>{0.25f, 0.5f, 0.75f, 0, 0}));
}

TEST (CodecStream, DecodingAndEncodingAgainLosesNothing)
{
    // Values are quantised once: a second pass keeps every value and every block width.
    // (Only the sign bit of a value that truncated to zero is not kept: it decodes as +0.)
    auto wave = makeWave (decayingNoise (5000, 3), 1);
    const auto before = readWhole (*wave);
    const auto bits = wave->ReplyCompressedDataSizeInBits();
    wave->decompressToFloatData (0);
    wave->compressFloatData();
    EXPECT_EQ (wave->ReplyCompressedDataSizeInBits(), bits);
    EXPECT_EQ (readWhole (*wave), before);
}

TEST (CodecStream, BitPrimitivesReadAtAnyPosition)
{
    auto wave = makeWave ({0.5f, -0.25f, 0.0f, 0.75f}, 1);
    EXPECT_EQ (wave->ReadByteFromBuff (0), 0x18);
    EXPECT_EQ (wave->ReadByteFromBuff (4), 0x84);   // low nibble of 0x18, high nibble of 0x40
    EXPECT_EQ (wave->ReadByteFromBuff (100), 0x00); // past the end: zeros
    EXPECT_EQ (wave->ReadByteFromBuff (100000), 0x00);
    EXPECT_EQ (wave->replyFloatByBitCounter (8, 24), 0.5f);
    EXPECT_EQ (wave->replyFloatByBitCounter (32, 24), -0.25f);
    EXPECT_EQ (wave->replyFloatByBitCounter (80, 24), 0.75f);
    EXPECT_FALSE (wave->IsCompressedWaveDataPlayedCompletely (103));
    EXPECT_TRUE (wave->IsCompressedWaveDataPlayedCompletely (104));
}

TEST (CodecStream, AdoptedStreamIsReadAsHeld)
{
    auto original = makeWave (decayingNoise (1000, 21), 2);
    const auto bytes = streamBytes (*original);
    auto adopted = adopt (bytes, original->ReplyCompressedDataSizeInBits(), original->ReplySamplesCount(), 2);
    EXPECT_EQ (adopted->ReplyFramesCount(), 0u);
    EXPECT_TRUE (adopted->path.empty());
    EXPECT_TRUE (adopted->IsStereo());
    EXPECT_EQ (adopted->sampleRate, 44100u);
    EXPECT_EQ (adopted->ReplyCompressedDataSizeInBits(), original->ReplyCompressedDataSizeInBits());
    EXPECT_EQ (streamBytes (*adopted), bytes);
    EXPECT_EQ (readByCursor (*adopted, 200), readWhole (*original));
}

TEST (CodecStream, AdoptedHeaderAbove25IsTakenAs25)
{
    // A full-scale block has header 25; the same bits behind a header of 255 read the same.
    auto sound = makeWave ({1.0f, -0.75f, 0.25f}, 1);
    ASSERT_EQ (sound->ReadByteFromBuff (0), 25);
    auto bytes = streamBytes (*sound);
    bytes[0] = 0xFF;
    auto damaged = adopt (bytes, sound->ReplyCompressedDataSizeInBits(), 3);
    const std::vector<float> expected{1.0f, -0.75f, 0.25f};
    EXPECT_EQ (readWhole (*damaged), expected);
    EXPECT_EQ (readByCursor (*damaged, 3), expected);
    Cursor cursor (*damaged);
    EXPECT_EQ (cursor.sampleWidth, 25);
    EXPECT_EQ (cursor.magnitudeMask, 0xFFFFFFu);
    EXPECT_EQ (cursor.signMask, 0x1000000u);
    EXPECT_EQ (cursor.alignShift, 7u);
}

TEST (CodecStream, HeaderZeroGivesABlockOfZerosWithoutBits)
{
    // Block one: header 0 (201 zeros, no bits); block two: header 24 and 0.5.
    std::vector<uint8_t> bytes{0x00, 0x18, 0x40, 0x00, 0x00, 0x00};
    auto wave = adopt (bytes, 8 + 8 + 24, 202);
    std::vector<float> expected (202, 0.0f);
    expected[201] = 0.5f;
    EXPECT_EQ (readWhole (*wave), expected);
    EXPECT_EQ (readByCursor (*wave, 200), expected);
}

TEST (CodecStream, ShortOrTruncatedStreamsReadZerosPastTheirBytes)
{
    // One 24-bit block of four values, followed in the array by "name" bytes of 0xFF.
    auto good = makeWave ({0.5f, -0.25f, 0.0f, 0.75f}, 1);
    auto bytes = streamBytes (*good);
    bytes.insert (bytes.end(), 16, 0xFF);

    // Claims 410 values: the stream ends after four, and the name must not be read as audio.
    auto longer = adopt (bytes, 104, 410);
    std::vector<float> expected (410, 0.0f);
    expected[0] = 0.5f;
    expected[1] = -0.25f;
    expected[3] = 0.75f;
    EXPECT_EQ (readWhole (*longer), expected);
    EXPECT_EQ (readByCursor (*longer, 200), expected);
    EXPECT_EQ (readByCursor (*longer, 7), expected);

    // Claims far more bits than the array holds: cut to the bytes present, so the bytes a
    // writer copies (bits / 8 + 1) all exist, and reads end in zeros.
    const std::vector<uint8_t> cut (bytes.begin(), bytes.begin() + 6);
    auto truncated = adopt (cut, 1000000, 4);
    EXPECT_EQ (truncated->ReplyCompressedDataSizeInBits(), 48u);
    EXPECT_EQ (readWhole (*truncated), (std::vector<float>{0.5f, -0.25f, 0.0f, 0.0f}));
    EXPECT_EQ (readByCursor (*truncated, 2), readWhole (*truncated));

    // No array at all: an empty stream.
    CWaveData none (nullptr, 500, 1, 44100, 10, 0);
    ASSERT_NE (none.ReplyDataPtr(), nullptr);
    EXPECT_EQ (none.ReplyCompressedDataSizeInBits(), 0u);
    EXPECT_EQ (readByCursor (none, 4), std::vector<float> (10, 0.0f));
}

TEST (CodecStream, DecompressCutsAClaimBeyondWhatTheBitsHold)
{
    // 4 values' worth of bits cannot hold four billion values: decoding allocates only
    // what a stream of that length can carry.
    auto good = makeWave ({0.5f, -0.25f, 0.0f, 0.75f}, 1);
    auto wave = adopt (streamBytes (*good), 104, 4000000000ul);
    wave->decompressToFloatData (0);
    ASSERT_NE (wave->ReplyFloatData(), nullptr);
    EXPECT_EQ (wave->ReplySamplesCount(), 96u); // 104 bits - 8 header bits, one bit per value at least
    EXPECT_EQ (wave->ReplyFloatData()[3], 0.75f);
}
