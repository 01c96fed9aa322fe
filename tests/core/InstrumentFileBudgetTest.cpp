// What a file may make the loader build: the model's tables grow with the records that
// create them, rates are audio rates, and a stream never outgrows the one length limit.
#include "InstrumentFileTestRecords.h"

#include <gtest/gtest.h>

#include <functional>

using namespace KciTest;

namespace
{
constexpr uint32_t E = kEmptyWaveIdx;

struct Counts
{
    size_t articulations = 0, layers = 0, slots = 0;
};

Counts countsOf (const CInstrument& instrument)
{
    Counts counts;
    counts.articulations = instrument.articulations.size();
    for (const auto& articulation : instrument.articulations)
    {
        counts.layers += articulation.layers.size();
        for (const auto& layer : articulation.layers)
            counts.slots += layer.multyWaves.size();
    }
    return counts;
}

/** The records of a body, counted as they are written. */
struct Body
{
    Writer writer;
    size_t tag7 = 0, tag18 = 0, tag15 = 0;

    Body() { writer.start().longRecord (eTagWavesCount, 0).marker (eTagWavesEnd); }
    void marker (uint32_t tag)
    {
        writer.marker (tag);
        tag7 += tag == eTagArticulationStart;
        tag18 += tag == eTagLayerEnd;
    }
    void slot()
    {
        writer.longRecord (eTagLayerWaveIdx, E);
        ++tag15;
    }
};
} // namespace

TEST (InstrumentFileBudget, TheModelGrowsOnlyWithTheRecordsThatCreateIt)
{
    // n slots in one layer, then n times a record that moves on followed by one slot: a slot
    // counter that such a record did not reset would make the k-th new layer k + n slots
    // long, n * n slots from a file of about 20 * n bytes.
    constexpr size_t n = 3000;
    const struct
    {
        const char* what;
        std::function<void (Body&)> moveOn;
    } cases[] = {
        { "layer end", [] (Body& b) { b.marker (eTagLayerEnd); } },
        { "articulation start", [] (Body& b) { b.marker (eTagArticulationStart); } },
        { "articulation end and start",
          [] (Body& b) {
              b.marker (eTagArticulationEnd);
              b.marker (eTagArticulationStart);
          } },
        { "layer end and articulation start",
          [] (Body& b) {
              b.marker (eTagLayerEnd);
              b.marker (eTagArticulationStart);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Body body;
        body.marker (eTagArticulationStart);
        for (size_t i = 0; i < n; ++i)
            body.slot();
        for (size_t i = 0; i < n; ++i)
        {
            c.moveOn (body);
            body.slot();
        }
        body.marker (eTagArticulationEnd);
        body.writer.marker (eTagInstrumentEnd);

        CInstrument instrument (44100);
        ASSERT_TRUE (instrument.LoadCompressedInstrumentFromMemory (body.writer.bytes.data(), body.writer.bytes.size()));
        const auto counts = countsOf (instrument);
        EXPECT_LE (counts.slots, body.tag15);
        EXPECT_LE (counts.layers, body.tag18 + counts.articulations);
        EXPECT_LE (counts.articulations, body.tag7);
        // The first layer keeps its n slots: the records were read, not dropped.
        EXPECT_EQ (instrument.articulations[0].layers[0].multyWaves.size(), n);
    }
}

TEST (InstrumentFileBudget, RateRecordsAreAudioRatesBeforeTheSamples)
{
    const auto stream = makeStream (40, 10);
    const auto withRate = [&] (uint32_t rate) {
        return Writer().start().longRecord (eTagSampleRate, rate).longRecord (eTagWavesCount, 1)
            .waveRecord (1, stream, "w").marker (eTagWavesEnd).marker (eTagInstrumentEnd).bytes;
    };
    // Audio rates load, or are refused only because the converter cannot reach 44100 from
    // them; the others are refused as not being audio rates.
    enum Expect { loads, audioRate, notAudio };
    const struct
    {
        uint32_t rate;
        Expect expect;
    } cases[] = { { 0, notAudio },         { 1, notAudio },      { 68, notAudio },       { 999, notAudio },
                  { 1000, audioRate },     { 44101, audioRate }, { 768000, audioRate },  { 768001, notAudio },
                  { 4278234180u, notAudio }, { 4294967295u, notAudio }, { 48000, loads }, { 44100, loads } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        CInstrument instrument (44100);
        const auto bytes = withRate (c.rate);
        const bool loaded = instrument.LoadCompressedInstrumentFromMemory (bytes.data(), bytes.size());
        if (c.expect == loads)
        {
            EXPECT_TRUE (loaded);
        }
        if (c.expect == notAudio)
        {
            EXPECT_FALSE (loaded);
        }
        if (loaded)
        {
            // Every wave at the instrument's rate, and so is the pool.
            ASSERT_EQ (instrument.wavePool.wavesCount, 1u);
            EXPECT_EQ (instrument.wavePool.ReplyWaveData (0)->sampleRate, 44100u);
            EXPECT_EQ (instrument.wavePool.sampleRate, 44100u);
            EXPECT_EQ (instrument.lastError, "");
            continue;
        }
        EXPECT_EQ (instrument.wavePool.sampleRate, 44100u);
        const auto& why = instrument.lastError;
        if (c.expect == notAudio)
        {
            EXPECT_TRUE (why.find ("not an audio rate") != std::string::npos || why.find ("at 0 Hz") != std::string::npos)
                << why;
        }
        else
        {
            EXPECT_NE (why.find ("cannot be converted from " + std::to_string (c.rate) + " Hz"), std::string::npos) << why;
        }
    }
}

TEST (InstrumentFileBudget, EveryBitOfTheRateRecordIsCheckedOrConverted)
{
    // Each single-bit flip of 44100 in the rate record: the file is refused with a reason, or
    // loads with the wave converted to the instrument's rate. Never a wave at one rate in a
    // pool that says another.
    const auto stream = makeStream (40, 10);
    for (unsigned bit = 0; bit < 32; ++bit)
    {
        SCOPED_TRACE (bit);
        const uint32_t rate = 44100u ^ (1u << bit);
        const auto bytes = Writer().start().longRecord (eTagSampleRate, rate).longRecord (eTagWavesCount, 1)
                               .waveRecord (2, stream, "w").marker (eTagWavesEnd).marker (eTagInstrumentEnd).bytes;
        CInstrument instrument (44100);
        if (instrument.LoadCompressedInstrumentFromMemory (bytes.data(), bytes.size()))
        {
            EXPECT_EQ (instrument.wavePool.ReplyWaveData (0)->sampleRate, 44100u);
            EXPECT_EQ (instrument.wavePool.sampleRate, 44100u);
        }
        else
        {
            EXPECT_TRUE (isEmpty (instrument));
            EXPECT_EQ (instrument.wavePool.sampleRate, 44100u);
            EXPECT_NE (instrument.lastError, "");
        }
    }
}

TEST (InstrumentFileBudget, AnInstrumentWithoutSamplesMayStoreRateZero)
{
    // Files of instruments without samples were saved with rate 0: they load, and a rate that
    // names no samples leaves the pool's rate as it was.
    const auto bytes = Writer().start().longRecord (eTagSampleRate, 0).longRecord (eTagWavesCount, 0)
                           .marker (eTagWavesEnd).marker (eTagArticulationStart).marker (eTagArticulationEnd)
                           .marker (eTagInstrumentEnd).bytes;
    CInstrument instrument (44100);
    ASSERT_TRUE (instrument.LoadCompressedInstrumentFromMemory (bytes.data(), bytes.size()));
    EXPECT_EQ (instrument.articulations.size(), 1u);
    EXPECT_EQ (instrument.wavePool.sampleRate, 44100u);
}

TEST (InstrumentFileBudget, AConversionThatWouldOutgrowTheStreamLimitRefusesTheFile)
{
    // 5.4 million silent values at 3000 Hz take about 700 kB; at 48000 Hz they would be 86
    // million values, more than any stream may hold at full scale. The file is refused
    // before anything that size is allocated, and the pool keeps its rate.
    const auto stream = makeStream (5400000, 1);
    const auto bytes = Writer().start().longRecord (eTagSampleRate, 3000).longRecord (eTagWavesCount, 1)
                           .waveRecord (1, stream, "long").marker (eTagWavesEnd).marker (eTagInstrumentEnd).bytes;
    CInstrument instrument (48000);
    EXPECT_FALSE (instrument.LoadCompressedInstrumentFromMemory (bytes.data(), bytes.size()));
    EXPECT_EQ (instrument.lastError, "Cannot open the instrument: the sample at byte 120 cannot be converted: the "
                                     "conversion from 3000 Hz to 48000 Hz makes the sample too long to store.");
    EXPECT_EQ (instrument.wavePool.sampleRate, 48000u);
    EXPECT_TRUE (isEmpty (instrument));
}

TEST (InstrumentFileBudget, ARecordClaimingALongerStreamThanTheLimitIsRefused)
{
    const uint32_t bits = CWaveData::kMaxStreamBits + 8;
    const auto bytes = Writer().start().longRecord (eTagSampleRate, 44100).longRecord (eTagWavesCount, 1)
                           .u32 (eTagCompressedWave).u32 (bits / 8 + 10).u8 (1).u32 (bits).u32 (1000)
                           .raw (Bytes (64, 0)).marker (eTagWavesEnd).marker (eTagInstrumentEnd).bytes;
    CInstrument instrument (44100);
    EXPECT_FALSE (instrument.LoadCompressedInstrumentFromMemory (bytes.data(), bytes.size()));
    EXPECT_EQ (instrument.lastError, "Cannot open the instrument: the file is damaged at byte 120: a wave record holds "
                                     "a stream longer than the format allows.");
}

TEST (InstrumentFileBudget, AWaveLongerThanTheStreamLimitIsRefusedWhenMade)
{
    // Full-scale values take 8 + 201 x 25 bits per block. One block more than the limit
    // holds at that width (about 86 million values, 343 MB of floats) is refused whole,
    // not cut: the wave is left empty and says so.
    constexpr uint64_t blockBits = 8 + 25 * CWaveData::kBlockSize;
    const uint64_t values = (CWaveData::kMaxStreamBits / blockBits + 1) * CWaveData::kBlockSize;
    CWaveData wave;
    wave.floatData = new float[values];
    std::fill (wave.floatData, wave.floatData + values, 1.0f);
    wave.samplesCount = (uint32_t) values;
    wave.framesCount = (uint32_t) values;
    wave.channelsCount = 1;
    EXPECT_FALSE (wave.compressFloatData());
    EXPECT_EQ (wave.ReplyDataPtr(), nullptr);
    EXPECT_EQ (wave.ReplyFloatData(), nullptr);
    EXPECT_EQ (wave.ReplySamplesCount(), 0u);
    EXPECT_EQ (wave.ReplyFramesCount(), 0u);
}
