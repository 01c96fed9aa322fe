#include "CCompressedAudioSource.h"

CCompressedAudioSource::CCompressedAudioSource (int, CWaveData& w)
    : wave (w)
{
}

void CCompressedAudioSource::prepareToPlay (int, double) {}

void CCompressedAudioSource::releaseResources() {}

void CCompressedAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (info.buffer == nullptr || info.numSamples <= 0)
        return;

    // Past the end every block is silence, without touching the stream again.
    if (finished)
    {
        info.clearActiveBufferRegion();
        return;
    }

    // An empty sample (a failed load, or the pool's stand-in for an index out of range)
    // has no stream to start a cursor on: it plays as silence.
    if (needsStart && (wave.ReplySamplesCount() == 0 || wave.ReplyDataPtr() == nullptr))
    {
        finished = true;
        info.clearActiveBufferRegion();
        return;
    }

    if (needsStart)
    {
        wave.InitCounters (bitPosition, blockCounter, sampleWidth, samplesDelivered, magnitudeMask, signMask,
                           alignShift);
        needsStart = false;
    }

    const int channels = wave.IsStereo() ? 2 : 1;
    // One chunk at a time: the block needs no scratch of its own size, so nothing is
    // allocated on the read-ahead thread.
    float scratch[2 * kFramesPerChunk];

    float* left = info.buffer->getWritePointer (0, info.startSample);
    // A one-channel buffer gets the left channel only.
    float* right = info.buffer->getNumChannels() > 1 ? info.buffer->getWritePointer (1, info.startSample) : nullptr;

    int remaining = info.numSamples;
    while (remaining > 0)
    {
        const int chunk = juce::jmin (remaining, kFramesPerChunk);
        remaining -= chunk;

        finished = wave.FillBufferWithSampleData ((long) (chunk * channels), scratch, bitPosition,
                                                  blockCounter, sampleWidth, samplesDelivered, magnitudeMask,
                                                  signMask, alignShift);

        const float* next = scratch;
        for (int i = 0; i < chunk; ++i)
        {
            const float l = *next++;
            const float r = channels == 2 ? *next++ : l;
            *left++ = l;
            if (right != nullptr)
                *right++ = r;
        }

        if (finished)
        {
            const int done = info.numSamples - remaining;
            info.buffer->clear (0, info.startSample + done, remaining);
            if (right != nullptr)
                info.buffer->clear (1, info.startSample + done, remaining);
            break;
        }
    }
}

void CCompressedAudioSource::setNextReadPosition (juce::int64 position)
{
    nextReadPosition = position;
}

juce::int64 CCompressedAudioSource::getNextReadPosition() const
{
    return nextReadPosition;
}

juce::int64 CCompressedAudioSource::getTotalLength() const
{
    // The transport stops once its position passes this length, so it must count frames:
    // the values count of a stereo sample would keep "PLAYING" lit through a silence as
    // long as the sample itself. framesCount cannot serve, as an adopted or converted
    // sample does not keep it.
    return (juce::int64) (wave.ReplySamplesCount() / (wave.IsStereo() ? 2u : 1u));
}

bool CCompressedAudioSource::isLooping() const
{
    return false;
}
