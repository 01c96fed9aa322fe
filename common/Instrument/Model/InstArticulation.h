#pragma once

#include "InstLayer.h"

#include <string>
#include <vector>

/** One articulation of the model: velocity layers (0 = softest), a name and release times. */
class CInstrumentArticulation
{
public:
    void SetMinReleaseTime (float time) { minReleaseTime = time; }
    void SetMaxReleaseTime (float time) { maxReleaseTime = time; }
    float ReplyMinReleaseTime() const { return minReleaseTime; }
    float ReplyMaxReleaseTime() const { return maxReleaseTime; }

    void SetLayerVelocity (unsigned long layer, int velocity);
    void SetLayerMinVolume (unsigned long layer, float volume);
    void SetLayerMaxVolume (unsigned long layer, float volume);
    /** These two need an existing layer; an index out of range is ignored. */
    void SetMinReleaseTimeForLayer (unsigned long layer, float time);
    void SetMaxReleaseTimeForLayer (unsigned long layer, float time);
    void AddWaveIdx (unsigned long waveIdx, unsigned long layer, unsigned long slot, unsigned long);
    /** The layer at `index`, which must be below the layer count (null otherwise). */
    CInstrumentLayer* ReplyLayer (unsigned long index);

    std::vector<CInstrumentLayer> layers;
    float minReleaseTime = 0.1f;
    float maxReleaseTime = 0.5f;
    std::string name;
};
