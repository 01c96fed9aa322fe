// Adopts arbitrary bytes as a compressed sample stream, the way the ".kci" loader does
// (payload followed by zeroed padding), and reads it every way the program can: the reading
// cursor at several request sizes, the whole-wave decoder, the bit primitives, and decoding,
// converting and encoding again. Nothing may read outside the array (ASan), and every value
// decoded must lie in (-2, 2).
//
// Input layout: bytes 0-3 the claimed bit count (LE, may claim more than present),
// byte 4 the channel count, bytes 5-7 the claimed samples count (LE, below 2^15 to keep
// runs fast: 163 blocks),
// byte 8 the cursor's request size, then the stream bytes.
#include "WaveData.h"
#include "WaveConverter.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr size_t kHeaderBytes = 9;

void check (bool condition)
{
    if (!condition)
        std::abort();
}

void checkValues (const float* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        check (std::fabs (values[i]) < 2.0f);
}

void readByCursor (const CWaveData& wave, long request, std::vector<float>& all)
{
    uint32_t bitPosition, blockCounter, samplesDelivered, magnitudeMask, signMask, alignShift;
    uint8_t sampleWidth;
    wave.InitCounters (bitPosition, blockCounter, sampleWidth, samplesDelivered, magnitudeMask, signMask, alignShift);
    std::vector<float> buffer ((size_t)request);
    all.clear();
    // Bounded: the samples count is below 2^15, so at most that many calls.
    for (;;)
    {
        const bool ended =
            wave.FillBufferWithSampleData (request, buffer.data(), bitPosition, blockCounter, sampleWidth,
                                           samplesDelivered, magnitudeMask, signMask, alignShift);
        checkValues (buffer.data(), buffer.size());
        all.insert (all.end(), buffer.begin(), buffer.end());
        if (ended)
            break;
    }
    check (all.size() >= wave.ReplySamplesCount());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < kHeaderBytes)
        return 0;
    uint32_t bits = 0, samples = 0;
    std::memcpy (&bits, data, 4);
    std::memcpy (&samples, data + 5, 3);
    samples %= 1u << 15;
    const unsigned char channels = data[4] % 4; // 0 and 3 are damaged records too
    const long request = 1 + data[8] % 256;     // more than one block's worth is allowed
    const size_t payload = size - kHeaderBytes;

    // Claims up to a few kilobits beyond the bytes present, and small claims, both matter.
    bits %= (uint32_t)(payload * 8 + 4096);

    auto* stream = new unsigned char[payload + CWaveData::kStreamPadding]();
    if (payload > 0)
        std::memcpy (stream, data + kHeaderBytes, payload);
    CWaveData wave (stream, bits, channels, 44100, samples, payload);

    // What the file writer copies must exist.
    const unsigned char* bytes = wave.ReplyDataPtr();
    check (bytes != nullptr);
    unsigned sum = 0;
    for (size_t i = 0; i <= wave.ReplyCompressedDataSizeInBits() / 8; ++i)
        sum += bytes[i];
    (void)sum;

    std::vector<float> whole (wave.ReplySamplesCount());
    wave.decodeToBuffer (whole.data());
    checkValues (whole.data(), whole.size());

    std::vector<float> byCursor;
    readByCursor (wave, request, byCursor);
    readByCursor (wave, 200, byCursor); // the audition player's requests

    for (unsigned long position : {0ul, 7ul, (unsigned long)bits, (unsigned long)bits + 13, 0xfffffff0ul})
    {
        (void)wave.ReadByteFromBuff (position);
        check (std::fabs (wave.replyFloatByBitCounter (position, (unsigned char)(data[8] % 40))) < 2.0f);
    }

    // Conversion decodes the whole stream (at most what its bits can carry), filters and
    // encodes again; the result must read back the same way.
    if (wave.ReplySamplesCount() < 4096)
    {
        CWaveConverter::ResampleData (wave, 44100, (data[8] & 1) != 0 ? 48000u : 22050u);
        check (wave.ReplyFloatData() == nullptr);
        std::vector<float> converted (wave.ReplySamplesCount());
        wave.decodeToBuffer (converted.data());
        std::vector<float> convertedByCursor;
        readByCursor (wave, 200, convertedByCursor);
        convertedByCursor.resize (converted.size());
        check (convertedByCursor == converted); // an encoder's stream reads the same both ways
    }
    return 0;
}
