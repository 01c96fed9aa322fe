#pragma once

#include <memory>
#include <vector>

class CInstrumentArticulation;
class CWaveData;
class CWaveDataPool;

/** One velocity layer as the player sees it. */
struct PlayerLayer
{
    /** The layer's index in the articulation it was built from. */
    int modelLayer = 0;
    /** Velocities that select this layer, both ends included. */
    int lowVelocity = 0;
    int highVelocity = 127;
    /** The velocities at which the layer reaches its minimum and its maximum values: its
        own lowest velocity and the lowest velocity of the layer above (127 for the top). */
    int spanLow = 0;
    int spanHigh = 127;
    float minVolume = 0.0f;
    float maxVolume = 0.0f;
    float minReleaseTime = 0.0f;
    float maxReleaseTime = 0.0f;
    /** The filled cells in slot order; owned by the instrument's pool. */
    std::vector<const CWaveData*> cells;
};

/**
    What the player plays: the layers of one articulation with their velocity ranges, volumes,
    release times and samples, fixed when built. Built on the message thread, handed to the
    audio thread whole, never changed afterwards.

    Velocity ranges. Layer j (0 = softest) starts at its own lowest velocity and ends one below
    the lowest velocity of layer j + 1; the top layer ends at 127, and the bottom layer also
    covers every velocity below its own lowest one, so that a note always finds a layer. So a
    layer's lowest velocity belongs to that layer. With lowest velocities 0, 42, 84 (bottom up):

        velocity   0 .. 41  -> layer 0
        velocity  42 .. 83  -> layer 1
        velocity  84 .. 127 -> layer 2

    A layer whose range is empty (its lowest velocity not below the next layer's) never plays
    and is left out. Where ranges overlap (velocities out of order), the upper layer wins.

    Volume and release time at velocity v run linearly from the layer's minimum at spanLow to
    its maximum at spanHigh, as the volume law computes the two ends:
        t = (v - spanLow) / (spanHigh - spanLow), clamped to [0, 1] (0 when the span is empty)
        volume = minVolume + (maxVolume - minVolume) * t
    and the same t for the release time. Non-finite values count as 0; a negative release
    time as 0.
*/
class PlayerProgram
{
public:
    static constexpr int kMaxVelocity = 127;

    /** The program of `articulation`, with its cells looked up in `pool`. Empty slots and
        pool indices the pool does not hold are skipped. */
    static std::shared_ptr<const PlayerProgram> fromArticulation (const CInstrumentArticulation& articulation,
                                                                  const CWaveDataPool& pool);

    /** Index into `layers` of the layer that velocity `velocity` selects, or -1 for none
        (no layers). Velocities outside 0..127 are clamped. */
    int layerForVelocity (int velocity) const;

    /** The interpolation position t of `velocity` within `layer` (see above). */
    static float spanPosition (const PlayerLayer& layer, int velocity);
    static float volumeAt (const PlayerLayer& layer, int velocity);
    static float releaseTimeAt (const PlayerLayer& layer, int velocity);

    std::vector<PlayerLayer> layers;
};
