#pragma once

#include <array>
#include <cstdint>

class CWaveData;

/**
    The outline of a sample as a cell draws it: its frames cut into kBuckets equal stretches,
    each with the lowest and the highest value of either channel. Small and of fixed size
    whatever the sample's length, so that a grid of thousands of cells keeps one per sample
    and draws it at any width.
*/
class CWavePeaks
{
public:
    /** Stretches per sample: about two per pixel column of a 140 px cell, and still finer
        than the pixels of a cell twice as wide; 2 KB a sample. */
    static constexpr int kBuckets = 256;

    /** Per stretch, the lowest and highest value, within -1 to 1; 0 and 0 for silence. */
    std::array<float, kBuckets> lows {};
    std::array<float, kBuckets> highs {};
    /** The frames measured; 0 for a wave without audio (every stretch silent). */
    uint32_t frames = 0;

    /** Measures `wave` as playback would hear it: the whole stream, the rest of a sample of an
        opened file read from that file (only its head when the file can no longer give it).
        Not for the audio thread; the wave is not changed and must not change meanwhile. */
    static CWavePeaks Measure (const CWaveData& wave);
};
