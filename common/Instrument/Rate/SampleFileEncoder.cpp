#include "SampleFileEncoder.h"

#include "AudioFileReader.h"
#include "RateConverter.h"
#include "WaveConverter.h"
#include "WaveData.h"
#include "WaveLevel.h"

#include <algorithm>
#include <cstring>

namespace
{
/** Input frames past those that make the measured output frames, so that the converter's
    filters see the same input as for the whole file: zita's filters reach kHalfLength frames
    of the lower rate either side, in up to three stages, so four half-lengths at the input
    rate times the step down (1 for a step up) cover them, and 4096 frames more are a margin. */
uint64_t inputFramesForLevel (uint32_t fileRate, uint32_t rate)
{
    const uint64_t measured = (uint64_t)CWaveLevel::kMeasuredFrames;
    if (fileRate == rate)
        return measured;
    const uint64_t down = std::max<uint64_t> (1, ((uint64_t)fileRate + rate - 1) / rate);
    return (measured * fileRate + rate - 1) / rate + 4ull * CRateConverter::kHalfLength * down + 4096;
}
} // namespace

CSampleFileEncoder::CSampleFileEncoder() = default;
CSampleFileEncoder::~CSampleFileEncoder() = default;

const unsigned char* CSampleFileEncoder::ReplyStream() const
{
    return converted != nullptr ? converted->ReplyDataPtr() : encoder.ReplyStream();
}

uint32_t CSampleFileEncoder::ReplyBits() const
{
    return converted != nullptr ? converted->ReplyCompressedDataSizeInBits() : encoder.ReplyBits();
}

bool CSampleFileEncoder::encode (const char* path, uint32_t rate, std::string& reason)
{
    return encodeFrames (path, rate, UINT64_MAX, reason);
}

bool CSampleFileEncoder::measureLevel (const char* path, uint32_t rate, std::string& reason)
{
    CAudioFileReader header;
    if (!header.readHeader (path, CWaveData::kMaxSecondsLoaded))
    {
        reason = header.problem;
        return false;
    }
    return encodeFrames (path, rate, inputFramesForLevel (header.sampleRate, rate), reason);
}

bool CSampleFileEncoder::checkHeader (const char* path, uint32_t rate, std::string& reason)
{
    CAudioFileReader header;
    if (!header.readHeader (path, CWaveData::kMaxSecondsLoaded))
    {
        reason = header.problem;
        return false;
    }
    if (header.frames == 0)
    {
        reason = "the file holds no audio frames";
        return false;
    }
    if (header.sampleRate == rate)
        return true;
    reason = CWaveConverter::ConversionProblem (header.sampleRate, rate, header.frames, (unsigned)header.channels);
    return reason.empty();
}

bool CSampleFileEncoder::encodeFrames (const char* path, uint32_t rate, uint64_t maxFrames, std::string& reason)
{
    converted.reset();
    samplesCount = 0;
    level = 0.0f;

    // The steps and the words of CInstrument::loadWaveToPool: read, compress, then convert
    // from the compressed stream. The values are compressed as they are read, a piece of
    // whole blocks at a time (so the stream is the one a whole array gives), while the piece
    // is still in the processor's cache.
    constexpr size_t kPieceValues = CWaveData::kBlockSize * 2 * 160;
    bool started = false, fits = true;
    const auto take = [&] (const float* piece, size_t count)
    {
        if (!started)
        {
            started = true;
            encoder.startAppendingReusing (CWaveEncoder::maxBytesFor ((uint64_t)reader.frames * (uint64_t)reader.channels));
        }
        fits = encoder.appendValues (piece, count);
        return fits;
    };
    if (!reader.readPieces (path, CWaveData::kMaxSecondsLoaded, maxFrames, kPieceValues, values, take) && fits)
    {
        reason = reader.problem;
        return false;
    }
    stereo = reader.channels == 2;
    const uint32_t count = reader.frames * (uint32_t)reader.channels;
    // A file of no frames is refused as such, whatever its (empty) stream.
    if (reader.frames == 0)
    {
        reason = "the file holds no audio frames";
        return false;
    }
    // A guard only: the longest file read (kMaxSecondsLoaded at the highest rate) makes a
    // stream well within the limit.
    if (!fits)
    {
        reason = "the sample is too long to store";
        return false;
    }
    encoder.finishAppending();
    samplesCount = count;

    if (reader.sampleRate == rate)
    {
        const size_t arrayBytes = (size_t)(encoder.ReplyBits() / 8) + 1 + CWaveData::kStreamPadding;
        level =
            CWaveLevel::MeasureStream ({encoder.ReplyStream(), encoder.ReplyBits(), arrayBytes}, samplesCount, stereo);
        return true;
    }

    // Another rate: converted as the pool converts a wave read at its own rate, from the stream.
    const size_t bytes = encoder.ReplyBytes();
    auto* stream = new unsigned char[bytes + CWaveData::kStreamPadding];
    std::memcpy (stream, encoder.ReplyStream(), bytes + CWaveData::kStreamPadding);
    converted = std::make_unique<CWaveData> (stream, encoder.ReplyBits(), (unsigned char)reader.channels,
                                             reader.sampleRate, count, bytes);
    if (!converters.ConvertWave (*converted, reader.sampleRate, rate, &reason))
    {
        converted.reset();
        samplesCount = 0;
        return false;
    }
    samplesCount = converted->ReplySamplesCount();
    level = CWaveLevel::Measure (*converted);
    return true;
}
