#pragma once

#include <cstdint>

class CStreamView;
class CWaveData;

/**
    The level of a sample as the editor shows it ("Ampl") and as the volume law uses it:
    300 × RMS + 70 × peak over the first 22050 frames of what playback produces, which is
    always two channels (a mono sample on both) and silence after the sample's end.
*/
class CWaveLevel
{
public:
    /** Frames measured: the first half second at 44100 Hz, long enough for the attack and body
        of a hit, short enough to measure quickly while the user waits. */
    static constexpr int kMeasuredFrames = 22050;

    /** The level of `wave`; 0 for a wave without samples or stream. The wave is not changed. */
    static float Measure (const CWaveData& wave);
    /** The level of a stream of `samples` values (mono, or stereo frames) held in `view`, for
        a stream that no wave owns yet. */
    static float MeasureStream (const CStreamView& view, uint64_t samples, bool stereo);
};
