/*
 * Builds a player program from an articulation's layers and answers which layer a velocity picks
 * and at what volume and release time it plays. fromArticulation turns each layer's bounds into a
 * selection range and an interpolation span, drops layers whose range is empty, zeroes non-finite
 * values and keeps only pool samples that can be read; layerForVelocity and the interpolation
 * functions then only read the result.
 */
#include "PlayerProgram.h"

#include "ArticulationGrid.h"
#include "InstArticulation.h"
#include "WaveDataPool.h"

#include <algorithm>
#include <cmath>

namespace
{
int clampVelocity (int velocity)
{
    return std::clamp (velocity, 0, PlayerProgram::kMaxVelocity);
}

float finiteOrZero (float value)
{
    return std::isfinite (value) ? value : 0.0f;
}
} // namespace

std::shared_ptr<const PlayerProgram> PlayerProgram::fromArticulation (const CInstrumentArticulation& articulation,
                                                                      const CWaveDataPool& pool)
{
    auto program = std::make_shared<PlayerProgram>();
    const auto& source = articulation.layers;
    for (size_t j = 0; j < source.size(); ++j)
    {
        const bool top = j + 1 == source.size();
        PlayerLayer layer;
        layer.modelLayer = (int) j;
        layer.spanLow = clampVelocity (source[j].minVelocity);
        layer.spanHigh = clampVelocity (CArticulationGrid::SpanTopVelocity (articulation, (unsigned long) j));
        // The bottom layer reaches down to 0 and the top one up to 127; a layer in between ends
        // one below its span top, so a span of 42..84 selects velocities 42..83.
        layer.lowVelocity = j == 0 ? 0 : layer.spanLow;
        layer.highVelocity = top ? kMaxVelocity : layer.spanHigh - 1;
        // Skipped before anything is added, so an index into `layers` can differ from the layer's
        // modelLayer.
        if (layer.highVelocity < layer.lowVelocity)
            continue;

        layer.minVolume = finiteOrZero (source[j].minVolume);
        layer.maxVolume = finiteOrZero (source[j].maxVolume);
        layer.minReleaseTime = std::max (0.0f, finiteOrZero (source[j].minReleaseTime));
        layer.maxReleaseTime = std::max (0.0f, finiteOrZero (source[j].maxReleaseTime));

        for (const auto& slot : source[j].multyWaves)
        {
            // Empty slots and indices past the pool's count add no cell.
            if (slot.waveIdx == kEmptyWaveIdx || slot.waveIdx >= pool.wavesCount)
                continue;
            const CWaveData* wave = pool.ReplyWaveData (slot.waveIdx);
            // A sample whose file was cut short by another program can no longer be read.
            if (wave != nullptr && wave->ReplyDataPtr() != nullptr && wave->ReplySamplesCount() > 0 && wave->IsReadable())
                layer.cells.push_back (wave);
        }
        program->layers.push_back (std::move (layer));
    }
    return program;
}

int PlayerProgram::layerForVelocity (int velocity) const
{
    const int v = clampVelocity (velocity);
    // Searching from the top down gives a velocity covered by two overlapping ranges to the upper
    // layer.
    for (int i = (int) layers.size() - 1; i >= 0; --i)
    {
        const auto& layer = layers[(size_t) i];
        if (v >= layer.lowVelocity && v <= layer.highVelocity)
            return i;
    }
    return -1;
}

float PlayerProgram::spanPosition (const PlayerLayer& layer, int velocity)
{
    // An empty or inverted span would divide by zero or a negative number, so t is 0 and the
    // minimum applies.
    if (layer.spanHigh <= layer.spanLow)
        return 0.0f;
    // With spanLow 42, spanHigh 84 and velocity 63, t is 21 / 42 = 0.5: halfway from minimum to
    // maximum.
    const float t = (float) (clampVelocity (velocity) - layer.spanLow) / (float) (layer.spanHigh - layer.spanLow);
    return std::clamp (t, 0.0f, 1.0f);
}

float PlayerProgram::volumeAt (const PlayerLayer& layer, int velocity)
{
    return layer.minVolume + (layer.maxVolume - layer.minVolume) * spanPosition (layer, velocity);
}

float PlayerProgram::releaseTimeAt (const PlayerLayer& layer, int velocity)
{
    return layer.minReleaseTime + (layer.maxReleaseTime - layer.minReleaseTime) * spanPosition (layer, velocity);
}
