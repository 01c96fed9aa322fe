/*
 * Checks the instrument model's rules in memory, without any file. It covers an articulation's
 * default release times, and how AddWaveIdx, the layer setters and CInstrument::loadWave grow
 * layers, slots and articulations on demand, filling gaps with empty slots or empty articulations.
 * It also checks that a lookup past the last slot yields an empty slot, that a new instrument
 * passes its rate to its pool, and that a copied articulation keeps its own layers.
 */
#include "InstrumentData.h"

#include <gtest/gtest.h>

TEST (InstrumentModel, NewArticulationHasDefaults)
{
    CInstrumentArticulation articulation;
    EXPECT_FLOAT_EQ (articulation.ReplyMinReleaseTime(), 0.1f);
    EXPECT_FLOAT_EQ (articulation.ReplyMaxReleaseTime(), 0.5f);
    EXPECT_TRUE (articulation.layers.empty());
    EXPECT_TRUE (articulation.name.empty());
}

TEST (InstrumentModel, AddWaveIdxGrowsLayersAndSlotsWithEmptySlots)
{
    CInstrumentArticulation articulation;
    // Wave 7 into layer 0, slot 2: one layer is created, and slots 0 and 1 before it are filled as
    // empty.
    articulation.AddWaveIdx (7, 0, 2, 0);
    ASSERT_EQ (articulation.layers.size(), 1u);
    auto* layer = articulation.ReplyLayer (0);
    ASSERT_EQ (layer->ReplyMultyWavesCount(), 3u);
    EXPECT_EQ (layer->ReplyMultyWaveByNumber (0)->ReplyWaveDataIdxByNumber (0), kEmptyWaveIdx);
    EXPECT_EQ (layer->ReplyMultyWaveByNumber (1)->ReplyWaveDataIdxByNumber (0), kEmptyWaveIdx);
    EXPECT_EQ (layer->ReplyMultyWaveByNumber (2)->ReplyWaveDataIdxByNumber (0), 7u);

    // Out of range: the shared empty slot; in range: the slot itself.
    EXPECT_EQ (layer->ReplyMultyWaveByNumber (5)->ReplyWaveDataIdxByNumber (0), kEmptyWaveIdx);
    EXPECT_EQ (layer->ReplyMultyWaveByNumber (1), &layer->multyWaves[1]);
}

TEST (InstrumentModel, SettersGrowLayersButReleaseTimesNeedAnExistingLayer)
{
    CInstrumentArticulation articulation;
    // Setting layer 2 on an articulation without layers creates layers 0 to 2.
    articulation.SetLayerVelocity (2, 64);
    ASSERT_EQ (articulation.layers.size(), 3u);
    EXPECT_EQ (articulation.layers[2].minVelocity, 64);
    articulation.SetLayerMinVolume (3, 0.25f);
    articulation.SetLayerMaxVolume (3, 0.75f);
    ASSERT_EQ (articulation.layers.size(), 4u);
    EXPECT_FLOAT_EQ (articulation.layers[3].minVolume, 0.25f);
    EXPECT_FLOAT_EQ (articulation.layers[3].maxVolume, 0.75f);

    // Layer 1 already exists here, created by the velocity setter above.
    articulation.SetMinReleaseTimeForLayer (1, 0.3f);
    articulation.SetMaxReleaseTimeForLayer (1, 0.9f);
    EXPECT_FLOAT_EQ (articulation.layers[1].minReleaseTime, 0.3f);
    EXPECT_FLOAT_EQ (articulation.layers[1].maxReleaseTime, 0.9f);
}

TEST (InstrumentModel, LoadWaveCreatesMissingArticulations)
{
    CInstrument instrument (44100);
    // Articulation index 2 makes the list three long; articulations 0 and 1 are created without
    // layers.
    instrument.loadWave (3, 2, 0, 0, 0);
    ASSERT_EQ (instrument.articulations.size(), 3u);
    EXPECT_TRUE (instrument.articulations[0].layers.empty());
    auto* layer = instrument.articulations[2].ReplyLayer (0);
    ASSERT_NE (layer, nullptr);
    EXPECT_EQ (layer->ReplyMultyWaveByNumber (0)->ReplyWaveDataIdxByNumber (0), 3u);
}

TEST (InstrumentModel, NewInstrumentIsEmptyAtItsRate)
{
    CInstrument instrument (44100);
    EXPECT_EQ (instrument.sampleRate, 44100u);
    EXPECT_EQ (instrument.wavePool.sampleRate, 44100u);
    EXPECT_EQ (instrument.wavePool.wavesCount, 0u);
    EXPECT_FALSE (instrument.isLoaded);
    EXPECT_TRUE (instrument.articulations.empty());
}

TEST (InstrumentModel, CopiedArticulationSharesNothing)
{
    CInstrumentArticulation original;
    original.AddWaveIdx (1, 0, 0, 0);
    CInstrumentArticulation copy = original;
    // Changing slot 0 of the copy must leave index 1 in the original's slot 0.
    copy.AddWaveIdx (9, 0, 0, 0);
    EXPECT_EQ (original.ReplyLayer (0)->ReplyMultyWaveByNumber (0)->ReplyWaveDataIdxByNumber (0), 1u);
}
