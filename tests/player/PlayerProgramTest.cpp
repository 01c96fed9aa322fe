/*
 * Tests how PlayerProgram::fromArticulation turns an articulation's layers into velocity ranges.
 * It also tests how the static helpers interpolate volume and release time across a layer's range.
 * Each test builds layers with addLayer and inspects the program directly, without rendering
 * audio. The edge cases covered are velocities outside MIDI, layers whose range is empty, empty or
 * unknown cell indices, and values that are not finite.
 */
#include "PlayerFixtures.h"
#include "PlayerProgram.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace PlayerFixtures;

namespace
{
/** Three layers bottom up at lowest velocities 0, 42, 84, one cell each. */
struct ThreeLayers
{
    // Layer j starts at velocity 42 * j, with volume 0.1 * j at its bottom and 0.05 more at its
    // top.
    ThreeLayers()
    {
        for (int j = 0; j < 3; ++j)
            addLayer (articulation, 42 * j, 0.1f * (float) j, 0.1f * (float) j + 0.05f, 0.1f, 0.2f,
                      { addConstant (pool, 0.1f, 16) });
    }
    CWaveDataPool pool;
    CInstrumentArticulation articulation;
};
} // namespace

TEST (PlayerProgram, VelocityRangesRunFromEachLayersVelocityToOneBelowTheNext)
{
    ThreeLayers fixture;
    const auto program = PlayerProgram::fromArticulation (fixture.articulation, fixture.pool);
    ASSERT_EQ (program->layers.size(), 3u);

    const struct
    {
        int velocity;
        int layer;
    } cases[] = { { 0, 0 }, { 41, 0 }, { 42, 1 }, { 83, 1 }, { 84, 2 }, { 127, 2 }, { -5, 0 }, { 300, 2 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("velocity " + std::to_string (c.velocity));
        EXPECT_EQ (program->layerForVelocity (c.velocity), c.layer);
    }
}

TEST (PlayerProgram, BottomLayerCoversTheVelocitiesBelowItAndEmptyRangesAreLeftOut)
{
    CWaveDataPool pool;
    CInstrumentArticulation articulation;
    const uint32_t cell = addConstant (pool, 0.5f, 8);
    addLayer (articulation, 20, 1.0f, 1.0f, 0.1f, 0.1f, { cell });
    addLayer (articulation, 60, 1.0f, 1.0f, 0.1f, 0.1f, { cell }); // same as the next: covers nothing
    addLayer (articulation, 60, 1.0f, 1.0f, 0.1f, 0.1f, { cell });

    const auto program = PlayerProgram::fromArticulation (articulation, pool);
    // The empty middle layer is dropped. modelLayer keeps each program layer's index in the
    // articulation, here 0 and 2.
    ASSERT_EQ (program->layers.size(), 2u);
    EXPECT_EQ (program->layers[0].modelLayer, 0);
    EXPECT_EQ (program->layers[1].modelLayer, 2);
    EXPECT_EQ (program->layerForVelocity (0), 0);
    EXPECT_EQ (program->layerForVelocity (59), 0);
    EXPECT_EQ (program->layerForVelocity (60), 1);
    // Below its own velocity the bottom layer plays at its minimum volume.
    EXPECT_FLOAT_EQ (PlayerProgram::spanPosition (program->layers[0], 5), 0.0f);

    // An articulation with no layers yields a program that answers -1.
    EXPECT_EQ (PlayerProgram::fromArticulation (CInstrumentArticulation(), pool)->layerForVelocity (64), -1);
}

TEST (PlayerProgram, VolumeAndReleaseRunLinearlyFromTheLayersVelocityToTheNextLayers)
{
    // The volume law's ends for a layer from 42 to 84 at gain 1.5: 1.5 x 42/127 and 1.5 x 84/127.
    CWaveDataPool pool;
    CInstrumentArticulation articulation;
    const uint32_t cell = addConstant (pool, 0.5f, 8);
    addLayer (articulation, 0, 0.0f, 0.5f, 0.1f, 0.3f, { cell });
    addLayer (articulation, 42, 1.5f * 42.0f / 127.0f, 1.5f * 84.0f / 127.0f, 0.2f, 0.6f, { cell });
    addLayer (articulation, 84, 84.0f / 127.0f, 1.0f, 0.3f, 0.9f, { cell });
    const auto program = PlayerProgram::fromArticulation (articulation, pool);
    const auto& middle = program->layers[1];

    for (int v = 42; v <= 83; ++v)
    {
        SCOPED_TRACE ("velocity " + std::to_string (v));
        // t runs from 0 at 42 to 41 / 42 at 83, because the span ends at the next layer's 84.
        const double t = (v - 42) / 42.0;
        // So the volume is the layer's gain times v / 127, as the volume law means it.
        EXPECT_NEAR (PlayerProgram::volumeAt (middle, v), 1.5 * v / 127.0, 1e-6);
        // Release time is interpolated the same way: at velocity 63, t = 0.5 gives 0.4 s.
        EXPECT_NEAR (PlayerProgram::releaseTimeAt (middle, v), 0.2 + 0.4 * t, 1e-6);
    }
    // The top layer's span ends at 127, so velocity 127 reaches its maximum volume of 1.0 and its
    // maximum release of 0.9.
    EXPECT_NEAR (PlayerProgram::volumeAt (program->layers[2], 127), 1.0, 1e-7);
    EXPECT_NEAR (PlayerProgram::releaseTimeAt (program->layers[2], 127), 0.9, 1e-7);
}

TEST (PlayerProgram, CellsSkipEmptySlotsAndIndicesThePoolDoesNotHold)
{
    CWaveDataPool pool;
    CInstrumentArticulation articulation;
    const uint32_t a = addConstant (pool, 0.1f, 8);
    const uint32_t b = addConstant (pool, 0.2f, 8);
    // Of five slots only a and b survive, in order. Index 99 is dropped like the empty slots,
    // since the pool holds only two waves.
    addLayer (articulation, 0, 1.0f, 1.0f, 0.1f, 0.1f, { kEmptyWaveIdx, a, 99, kEmptyWaveIdx, b });
    addLayer (articulation, 64, 1.0f, 1.0f, 0.1f, 0.1f, { kEmptyWaveIdx });

    const auto program = PlayerProgram::fromArticulation (articulation, pool);
    ASSERT_EQ (program->layers.size(), 2u);
    EXPECT_EQ (program->layers[0].cells, (std::vector<const CWaveData*> { pool.ReplyWaveData (a), pool.ReplyWaveData (b) }));
    // A layer whose slots are all empty stays in the program, but with no cells.
    EXPECT_TRUE (program->layers[1].cells.empty());
}

TEST (PlayerProgram, ValuesThatAreNotFiniteOrNegativeReleaseTimesCountAsZero)
{
    CWaveDataPool pool;
    CInstrumentArticulation articulation;
    // NaN and infinite volumes, a negative release and a NaN release must all read as 0 at every
    // velocity.
    addLayer (articulation, 0, NAN, INFINITY, -1.0f, NAN, { addConstant (pool, 0.1f, 8) });
    const auto program = PlayerProgram::fromArticulation (articulation, pool);
    ASSERT_EQ (program->layers.size(), 1u);
    for (int v : { 0, 64, 127 })
    {
        EXPECT_EQ (PlayerProgram::volumeAt (program->layers[0], v), 0.0f);
        EXPECT_EQ (PlayerProgram::releaseTimeAt (program->layers[0], v), 0.0f);
    }
}
