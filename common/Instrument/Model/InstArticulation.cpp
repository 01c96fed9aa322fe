/*
 * Fills an articulation's velocity layers by index: the velocity, volume and sample setters grow
 * the layer list to reach the index, while the per-layer release-time setters and ReplyLayer need
 * a layer that already exists, so a layer's velocity, volumes or samples must be set before its
 * release times.
 */
#include "InstArticulation.h"

#include <cassert>

namespace
{
void growTo (std::vector<CInstrumentLayer>& layers, unsigned long layer)
{
    // Grows with default layers, so setting layer 3 on an empty list also creates layers 0 to 2
    // with velocity 0 and volumes 0.
    if (layer >= layers.size())
        layers.resize (layer + 1);
}
} // namespace

void CInstrumentArticulation::SetLayerVelocity (unsigned long layer, int velocity)
{
    growTo (layers, layer);
    layers[layer].SetMinVelocity (velocity);
}

void CInstrumentArticulation::SetLayerMinVolume (unsigned long layer, float volume)
{
    growTo (layers, layer);
    layers[layer].minVolume = volume;
}

void CInstrumentArticulation::SetLayerMaxVolume (unsigned long layer, float volume)
{
    growTo (layers, layer);
    layers[layer].maxVolume = volume;
}

void CInstrumentArticulation::SetMinReleaseTimeForLayer (unsigned long layer, float time)
{
    // The assert stops only debug builds; in others the index test below drops the value without
    // notice.
    assert (layer < layers.size());
    if (layer < layers.size())
        layers[layer].minReleaseTime = time;
}

void CInstrumentArticulation::SetMaxReleaseTimeForLayer (unsigned long layer, float time)
{
    assert (layer < layers.size());
    if (layer < layers.size())
        layers[layer].maxReleaseTime = time;
}

void CInstrumentArticulation::AddWaveIdx (unsigned long waveIdx, unsigned long layer, unsigned long slot,
                                          unsigned long)
{
    growTo (layers, layer);
    // The fourth argument is not used; the layer grows its slot list to fit `slot` in the same
    // way.
    layers[layer].AddWaveIdx (waveIdx, slot, 0);
}

CInstrumentLayer* CInstrumentArticulation::ReplyLayer (unsigned long index)
{
    assert (index < layers.size());
    return index < layers.size() ? &layers[index] : nullptr;
}
