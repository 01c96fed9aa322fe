#include "WaveConverter.h"

#include "BlockCodec.h"
#include "RateConverter.h"
#include "StreamView.h"
#include "WaveData.h"
#include "WaveEncoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace BlockCodec;

namespace
{
/** Decodes a wave's stream from its start, a piece at a time: through the wave's own cursor,
    or, for a sample whose rest is in its opened file, from the whole stream read into a
    buffer that the caller reuses from wave to wave. */
class SourceCursor
{
public:
    SourceCursor (const CWaveData& wave, const std::vector<unsigned char>* wholeStream) : source (wave)
    {
        if (wholeStream != nullptr)
        {
            whole = { wholeStream->data(), wave.ReplyCompressedDataSizeInBits(), wholeStream->size() };
            // The first call reads the first block's header, as the wave's own cursor does here.
            bitPosition = 0;
            blockCounter = CWaveData::kBlockSize;
            sampleWidth = 0;
        }
        else
        {
            wave.InitCounters (bitPosition, blockCounter, sampleWidth, samplesDelivered, magnitudeMask, signMask,
                               alignShift);
        }
    }

    /** The next `count` values into `out`. */
    void read (float* out, size_t count)
    {
        if (whole.data == nullptr)
        {
            source.FillBufferWithSampleData ((long) count, out, bitPosition, blockCounter, sampleWidth,
                                             samplesDelivered, magnitudeMask, signMask, alignShift);
            return;
        }
        const uint64_t done = whole.fillCursor (out, count, whole.bits, bitPosition, blockCounter, sampleWidth,
                                                magnitudeMask, signMask, alignShift);
        std::fill (out + done, out + count, 0.0f);
    }

private:
    const CWaveData& source;
    CStreamView whole;
    uint32_t bitPosition = 0, blockCounter = 0, samplesDelivered = 0, magnitudeMask = 0, signMask = 0, alignShift = 0;
    uint8_t sampleWidth = 0;
};
} // namespace

std::string CWaveConverter::ConversionProblem (uint32_t fromRate, uint32_t toRate, uint64_t frames, unsigned channels)
{
    const auto hz = [] (uint32_t rate) { return std::to_string (rate) + " Hz"; };
    const std::string range =
        " is outside " + hz (CWaveData::kMinSampleRate) + " to " + hz (CWaveData::kMaxSampleRate);
    if (! CWaveData::IsSaneSampleRate (fromRate))
        return "the sample rate of " + hz (fromRate) + range;
    if (! CWaveData::IsSaneSampleRate (toRate))
        return "the target rate of " + hz (toRate) + range;
    const uint64_t outFrames = CRateConverter::outputFrames (frames, fromRate, toRate);
    if (outFrames == 0 && frames > 0)
        return "the conversion from " + hz (fromRate) + " to " + hz (toRate) + " leaves no frames";
    if (outFrames * std::max (1u, channels) > kMaxEncodableSamples)
        return "the conversion from " + hz (fromRate) + " to " + hz (toRate) + " makes the sample too long to store";
    return {};
}

bool CWaveConverter::ResampleData (CWaveData& wave, unsigned int fromRate, unsigned int toRate,
                                   CRateConverter* converter, std::string* reason)
{
    const bool converted = convert (wave, fromRate, toRate, converter, true, reason);
    // A wave still in the float form (same rate, or a refused pair) is compressed as it is.
    wave.compressFloatData();
    return converted;
}

bool CWaveConverter::resampleFloatData (CWaveData& wave, unsigned int fromRate, unsigned int toRate,
                                        CRateConverter* converter, std::string* reason)
{
    if (! convert (wave, fromRate, toRate, converter, false, reason))
        return false;
    wave.decompressToFloatData (0); // the same rate leaves the stream: the float form is promised
    return true;
}

bool CWaveConverter::convert (CWaveData& wave, uint32_t fromRate, uint32_t toRate, CRateConverter* converter,
                              bool toStream, std::string* reason)
{
    if (wave.floatData == nullptr && wave.compressedData == nullptr)
    {
        if (reason != nullptr)
            *reason = "the sample holds no audio";
        return false;
    }
    if (fromRate == toRate && CWaveData::IsSaneSampleRate (toRate))
    {
        // Nothing to convert: running the filter would only cut the top of the band.
        wave.sampleRate = toRate;
        return true;
    }

    // The result is built beside the wave, which stays intact until the conversion succeeded.
    CWaveData result;
    ConversionWorkspace workspace;
    if (! convertInto (wave, result, fromRate, toRate, converter, toStream, workspace, reason))
        return false;

    delete[] wave.floatData;
    wave.floatData = nullptr;
    if (toStream)
    {
        wave.adoptStreamOf (result);
    }
    else
    {
        wave.releaseStream();
        wave.floatData = result.floatData;
        result.floatData = nullptr;
    }
    wave.samplesCount = result.samplesCount;
    wave.sampleRate = toRate;
    return true;
}

bool CWaveConverter::ConvertedCopy (const CWaveData& wave, CWaveData& result, uint32_t toRate,
                                    CRateConverter* converter, ConversionWorkspace& workspace,
                                    std::string* reason)
{
    if (wave.floatData == nullptr && wave.compressedData == nullptr)
    {
        if (reason != nullptr)
            *reason = "the sample holds no audio";
        return false;
    }
    if (! convertInto (wave, result, wave.sampleRate, toRate, converter, true, workspace, reason))
        return false;
    // A wave still in the float form (no frames) is compressed as the in-place form does.
    result.compressFloatData();
    result.stereo = wave.stereo;
    result.channelsCount = wave.channelsCount;
    result.sampleRate = toRate;
    result.framesCount = wave.framesCount; // the frames the file held, as the in-place form keeps it
    result.path = wave.path;
    result.displayName = wave.displayName;
    return true;
}

bool CWaveConverter::convertInto (const CWaveData& source, CWaveData& result, uint32_t fromRate, uint32_t toRate,
                                  CRateConverter* converter, bool toStream, ConversionWorkspace& workspace,
                                  std::string* reason)
{
    const auto refuse = [reason] (const std::string& why)
    {
        if (reason != nullptr)
            *reason = why;
        return false;
    };

    // A sample whose rest is in its opened file is converted from its whole stream, read for
    // this from the file (checked) into the workspace's buffer, which the next wave reuses.
    const bool fromFile = source.IsInFile();
    if (fromFile)
    {
        std::string why;
        if (! source.ReadWholeStream (workspace.stream, &why))
            return refuse ("the sample can no longer be read as it was opened: " + why);
    }
    const float* floats = fromFile ? nullptr : source.floatData;

    const unsigned channels = source.stereo ? 2u : 1u;
    // A damaged stream cannot hold more values than its bits; what it holds is converted.
    const uint64_t values = floats != nullptr
                                ? source.samplesCount
                                : std::min<uint64_t> (source.samplesCount, maxSamplesForBits (source.compressedBits));
    const uint64_t inFrames = values / channels;

    const std::string problem = ConversionProblem (fromRate, toRate, inFrames, channels);
    if (! problem.empty())
        return refuse (problem);
    result.stereo = source.stereo;
    result.channelsCount = source.channelsCount;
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
            if (floats != nullptr)
                std::memcpy (result.floatData, floats, kept * sizeof (float));
            else
                SourceCursor (source, fromFile ? &workspace.stream : nullptr).read (result.floatData, kept);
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
    // Whole blocks go to the encoder straight from the converter's output; only the values
    // of a block not yet whole wait here (fewer than 201), in a vector of the workspace that
    // a thread converting many waves reuses.
    std::vector<float>& pending = workspace.pending;
    pending.clear();
    constexpr size_t kBlockValues = CWaveData::kBlockSize;
    CWaveEncoder encoder;
    if (toStream)
    {
        // A guess at the new stream's size from the old one's; appending grows it if needed.
        const double ratio = (double) toRate / (double) fromRate;
        const double oldBytes =
            floats != nullptr ? (double) values * 2.0 : (double) source.compressedBits / 8.0;
        encoder.startAppending ((size_t) std::min (oldBytes * ratio * 1.0625 + 256.0, (double) (kMaxStreamBits / 8)));
        pending.reserve (kBlockValues);
    }
    else
    {
        result.floatData = new float[outValues];
    }

    const CRateConverter::Sink sink = [&] (const float* frames, size_t count)
    {
        size_t n = std::min (count * channels, outValues - written);
        if (! toStream)
        {
            std::memcpy (result.floatData + written, frames, n * sizeof (float));
            written += n;
            return;
        }
        written += n;
        const float* next = frames;
        if (! pending.empty())
        {
            const size_t take = std::min (n, kBlockValues - pending.size());
            pending.insert (pending.end(), next, next + take);
            next += take;
            n -= take;
            if (pending.size() < kBlockValues)
                return;
            fits = fits && encoder.appendValues (pending.data(), kBlockValues);
            pending.clear();
        }
        const size_t whole = n / kBlockValues * kBlockValues;
        if (whole > 0)
            fits = fits && encoder.appendValues (next, whole);
        pending.assign (next + whole, next + n);
    };

    const auto stopped = [&workspace] { return workspace.cancel != nullptr && workspace.cancel->load (std::memory_order_relaxed); };
    const auto report = [&workspace] (uint64_t frames)
    {
        if (workspace.framesDone != nullptr)
            workspace.framesDone->fetch_add (frames, std::memory_order_relaxed);
    };

    converter->start (inFrames);
    // Input goes in pieces of this many values: even, so whole stereo frames.
    constexpr size_t kPieceValues = (size_t) CWaveData::kBlockSize * 20;
    if (floats != nullptr)
    {
        for (uint64_t frame = 0; frame < inFrames;)
        {
            if (stopped())
                return refuse (kConversionCancelled);
            const size_t n = (size_t) std::min<uint64_t> (inFrames - frame, kPieceValues / channels);
            converter->push (floats + frame * channels, n, sink);
            frame += n;
            report (n);
        }
    }
    else
    {
        // The old stream is decoded a piece at a time through a reading cursor.
        std::vector<float>& piece = workspace.piece;
        piece.resize (kPieceValues);
        SourceCursor cursor (source, fromFile ? &workspace.stream : nullptr);
        for (uint64_t left = inFrames * channels; left > 0;)
        {
            if (stopped())
                return refuse (kConversionCancelled);
            const size_t n = (size_t) std::min<uint64_t> (left, kPieceValues);
            cursor.read (piece.data(), n);
            converter->push (piece.data(), n / channels, sink);
            left -= n;
            report (n / channels);
        }
    }
    converter->finish (sink);

    if (toStream)
    {
        if (! pending.empty())
            fits = fits && encoder.appendValues (pending.data(), pending.size());
        encoder.finishAppending();
        result.adoptEncodedStream (encoder);
    }
    if (! fits || written != outValues)
        return refuse ("the conversion from " + std::to_string (fromRate) + " Hz to " + std::to_string (toRate) +
                       " Hz makes the sample too long to store");
    result.samplesCount = (uint32_t) outValues;
    return true;
}
