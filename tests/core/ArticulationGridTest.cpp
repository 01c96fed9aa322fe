#include "ArticulationGrid.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
CGridCell cell (unsigned long waveIdx, float level)
{
    return {waveIdx, level};
}

CGridCell empty()
{
    return {};
}

/** What one layer (0 = bottom) must hold after the grid was written. */
struct ExpectedLayer
{
    int velocity;
    float minVolume;
    float maxVolume;
    float minReleaseTime;
    float maxReleaseTime;
    std::vector<unsigned long> slots;
};
} // namespace

TEST (ArticulationGridTest, RowsBecomeLayersByTheGridRules)
{
    struct Case
    {
        const char* name;
        std::vector<CGridRow> rows; // top first
        size_t columns;
        CReleaseValues release;
        std::vector<ExpectedLayer> layers; // bottom first
    };

    CGridRow given;
    given.cells = {cell (7, 10.0f)};
    given.hasVolumes = true;
    given.minVolume = 0.1f;
    given.maxVolume = 0.2f;
    given.hasReleaseTimes = true;
    given.minReleaseTime = 0.05f;
    given.maxReleaseTime = 0.06f;
    CGridRow fixedVelocity;
    fixedVelocity.cells = {cell (3, 20.0f)};
    fixedVelocity.hasVelocity = true;
    fixedVelocity.velocity = 100.0f;

    const CReleaseValues spread{0.4f, 1.0f, 0.2f, 0.6f};
    const Case cases[] = {
        // Means over the width of 2: 20, 5 (a missing cell counts 0) and 5 (an empty one too),
        // so both lower rows are scaled up 4 times to the top row's loudness. "Auto" gives
        // 84, 42, 0, and the release times run evenly from the bottom to the top values.
        {"auto velocities, the volume law over the grid's width and interpolated release times",
         {{{cell (1, 20.0f), cell (2, 20.0f)}}, {{cell (3, 10.0f)}}, {{empty(), cell (4, 10.0f)}}},
         2,
         spread,
         {{0, 0.0f, 4 * 42.0f / 127, 0.2f, 0.6f, {kEmptyWaveIdx, 4}},
          {42, 4 * 42.0f / 127, 4 * 84.0f / 127, 0.3f, 0.8f, {3}},
          {84, 84.0f / 127, 1.0f, 0.4f, 1.0f, {1, 2}}}},
        // The top row keeps its velocity; the bottom row keeps its volumes and release times
        // and gets the "Auto" velocity of a bottom row.
        {"given values are kept",
         {fixedVelocity, given},
         1,
         spread,
         {{0, 0.1f, 0.2f, 0.05f, 0.06f, {7}}, {100, 100.0f / 127, 1.0f, 0.4f, 1.0f, {3}}}},
        // One layer plays from 0 to 127 at its own loudness with the bottom release values.
        {"a single row", {{{cell (5, 0.5f)}}}, 1, spread, {{0, 0.0f, 1.0f, 0.2f, 0.6f, {5}}}},
        {"no rows", {}, 0, spread, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CArticulationGrid grid;
        grid.rows = c.rows;
        grid.columns = c.columns;
        grid.release = c.release;
        grid.Complete();
        CInstrumentArticulation articulation;
        grid.FillArticulation (articulation);

        EXPECT_FLOAT_EQ (articulation.ReplyMinReleaseTime(), c.release.topMin);
        EXPECT_FLOAT_EQ (articulation.ReplyMaxReleaseTime(), c.release.topMax);
        ASSERT_EQ (articulation.layers.size(), c.layers.size());
        for (size_t j = 0; j < c.layers.size(); ++j)
        {
            SCOPED_TRACE (j);
            const auto& layer = articulation.layers[j];
            const auto& expected = c.layers[j];
            EXPECT_EQ (layer.minVelocity, expected.velocity);
            EXPECT_FLOAT_EQ (layer.minVolume, expected.minVolume);
            EXPECT_FLOAT_EQ (layer.maxVolume, expected.maxVolume);
            EXPECT_FLOAT_EQ (layer.minReleaseTime, expected.minReleaseTime);
            EXPECT_FLOAT_EQ (layer.maxReleaseTime, expected.maxReleaseTime);
            ASSERT_EQ (layer.ReplyMultyWavesCount(), expected.slots.size());
            for (size_t k = 0; k < expected.slots.size(); ++k)
                EXPECT_EQ (layer.multyWaves[k].waveIdx, expected.slots[k]);
        }
    }
}

TEST (ArticulationGridTest, MeanLevelCountsEveryColumn)
{
    struct Case
    {
        const char* name;
        std::vector<CGridCell> cells;
        size_t columns;
        float mean;
    };
    const Case cases[] = {
        {"full row", {cell (0, 10.0f), cell (1, 30.0f)}, 2, 20.0f},
        {"an empty cell counts 0", {cell (0, 30.0f), empty()}, 2, 15.0f},
        {"a missing cell counts 0", {cell (0, 30.0f)}, 3, 10.0f},
        {"no columns", {cell (0, 30.0f)}, 0, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_FLOAT_EQ (CArticulationGrid::MeanLevel (c.cells, c.columns), c.mean);
    }
}

TEST (ArticulationGridTest, WidestRowSetsTheGridWidth)
{
    CArticulationGrid grid;
    EXPECT_EQ (grid.ReplyWidestRow(), 0u);
    grid.rows.resize (3);
    grid.rows[1].cells.resize (4);
    grid.rows[2].cells.resize (2);
    EXPECT_EQ (grid.ReplyWidestRow(), 4u);
}

TEST (ArticulationGridTest, LayerSpanEndsAtTheLayerAbove)
{
    CInstrumentArticulation articulation;
    for (const int velocity : {0, 42, 84})
        articulation.SetLayerVelocity (articulation.layers.size(), velocity);
    EXPECT_EQ (CArticulationGrid::SpanTopVelocity (articulation, 0), 42);
    EXPECT_EQ (CArticulationGrid::SpanTopVelocity (articulation, 1), 84);
    EXPECT_EQ (CArticulationGrid::SpanTopVelocity (articulation, 2), 127);
}
