#pragma once

#include "InstrumentBuilder.h"
#include "SampleMapping.h"

#include <cstdint>
#include <string>
#include <vector>

/**
    The samples a mapping names, as the pool of a pack takes them before any is read: each file
    once (by its path), in the pool's order (the mapping's sample list, then the cells), under
    the name it is stored with, and every cell's index among them. A writer that streams the
    samples learns from it, before the first is read, how many wave records the file holds and
    every slot's wave number.
*/
class PackPlan
{
public:
    struct Sample
    {
        std::string file;
        std::string displayName;
        /** Named first by the mapping's sample list (its failure is told without a reason). */
        bool listed = false;
        /** Some cell uses it: it gets a wave record. */
        bool used = false;
        /** A cell of an articulation ordered by level uses it. */
        bool levelNeeded = false;
    };

    /** Fills an empty display name of a cell from its file's name, as the builder does. */
    explicit PackPlan (CSampleMapping& mapping);

    std::vector<Sample> samples;
    /** Per articulation, per layer: each cell's sample index (kEmptyWaveIdx for an empty cell),
        its level 0 until it is known. */
    std::vector<std::vector<InstrumentBuilder::LayerCells>> cells;

    /** Samples that get a wave record. */
    uint32_t usedCount() const;
    /** By sample index: its wave number in the file, kEmptyWaveIdx for a sample no cell uses. */
    std::vector<uint32_t> waveNumbers() const;
    /** Gives every cell its sample's level (levels by sample index). */
    void setLevels (const std::vector<float>& levels);
    /** The tool's words for a sample that cannot be read, as the in-memory build says them. */
    std::string problemFor (size_t sample, const std::string& reason) const;
};
