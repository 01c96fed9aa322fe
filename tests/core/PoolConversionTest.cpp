// A rate change of the whole pool on several threads: the same streams as converting wave after
// wave, and a cancel or a refusal leaves every wave, the pool's rate and the model's as they were.
#include "InstrumentData.h"
#include "WaveConverter.h"
#include "PoolConversion.h"
#include "WaveData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
/** A compressed wave: a chirp-like signal that differs per seed, so every wave is its own. */
std::unique_ptr<CWaveData> testWave (size_t frames, int channels, uint32_t rate, int seed)
{
    auto wave = std::make_unique<CWaveData>();
    wave->floatData = new float[frames * (size_t) channels + 1];
    for (size_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            wave->floatData[f * (size_t) channels + (size_t) c] =
                (float) (0.4 * std::sin (0.001 * (double) (seed + 1) * (double) f * (1.0 + 1e-4 * (double) f))
                         + 0.1 * c * std::cos (0.37 * (double) f));
    wave->samplesCount = (uint32_t) (frames * (size_t) channels);
    wave->channelsCount = channels;
    wave->stereo = channels == 2;
    wave->sampleRate = rate;
    wave->framesCount = (uint32_t) frames;
    wave->path = "/samples/wave" + std::to_string (seed) + ".wav";
    wave->SetDisplayName (("wave " + std::to_string (seed)).c_str());
    EXPECT_TRUE (wave->compressFloatData());
    return wave;
}

struct WaveShape
{
    size_t frames;
    int channels;
    uint32_t rate;
};

void fill (CWaveDataPool& pool, const std::vector<WaveShape>& shapes, uint32_t poolRate)
{
    int seed = 0;
    for (const auto& s : shapes)
        pool.AddWaveData (testWave (s.frames, s.channels, s.rate, seed++).release());
    pool.sampleRate = poolRate;
}

/** Everything a conversion could change about a wave, down to its bytes. */
struct WaveState
{
    const CWaveData* object;
    std::vector<unsigned char> bytes;
    uint32_t bits, samples, rate;
    bool stereo;
    std::string path, name;

    explicit WaveState (const CWaveData& w)
        : object (&w),
          bytes (w.ReplyDataPtr(), w.ReplyDataPtr() + (w.ReplyDataPtr() ? w.ReplyCompressedDataSizeInBits() / 8 + 1 : 0)),
          bits (w.ReplyCompressedDataSizeInBits()), samples (w.ReplySamplesCount()), rate (w.sampleRate),
          stereo (w.IsStereo()), path (w.path), name (w.displayName)
    {
    }
    bool operator== (const WaveState& o) const
    {
        return bytes == o.bytes && bits == o.bits && samples == o.samples && rate == o.rate && stereo == o.stereo
               && path == o.path && name == o.name;
    }
};

std::vector<WaveState> snapshot (const CWaveDataPool& pool)
{
    std::vector<WaveState> states;
    for (uint32_t i = 0; i < pool.wavesCount; ++i)
        states.emplace_back (*pool.ReplyWaveData (i));
    return states;
}

void expectUnchanged (const CWaveDataPool& pool, const std::vector<WaveState>& before)
{
    ASSERT_EQ (pool.wavesCount, before.size());
    for (size_t i = 0; i < before.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (pool.ReplyWaveData (i), before[i].object) << "the very same wave object";
        EXPECT_TRUE (WaveState (*pool.ReplyWaveData (i)) == before[i]);
    }
}
} // namespace

TEST (PoolConversion, GivesTheStreamsOfTheWaveByWaveConversion)
{
    const struct
    {
        uint32_t from, to;
    } pairs[] = {
        { 44100, 48000 }, { 48000, 44100 }, { 96000, 44100 },
        { 22254, 44100 }, // zita's fixed-ratio converter refuses it: VResampler
        { 8000, 192000 }, // beyond 16 times up: two stages
    };
    for (const auto& pair : pairs)
        for (unsigned threads : { 1u, 2u, 3u })
        {
            SCOPED_TRACE (testing::Message() << pair.from << " -> " << pair.to << ", " << threads << " threads");
            // Mono and stereo, long and short, one already at the target and one without frames.
            const std::vector<WaveShape> shapes = { { 9000, 2, pair.from }, { 3001, 1, pair.from }, { 700, 2, pair.to },
                                                    { 12000, 1, pair.from }, { 0, 1, pair.from }, { 3, 2, pair.from } };
            CWaveDataPool sequential, parallel;
            fill (sequential, shapes, pair.from);
            fill (parallel, shapes, pair.from);

            for (uint32_t i = 0; i < sequential.wavesCount; ++i)
            {
                auto& wave = *sequential.ReplyWaveData (i);
                if (wave.sampleRate != pair.to)
                {
                    ASSERT_TRUE (CWaveConverter::ResampleData (wave, wave.sampleRate, pair.to));
                }
            }

            CPoolConversion::Progress progress;
            const std::atomic<bool> cancel { false };
            auto conversion = CPoolConversion::prepare (parallel, pair.to, threads, progress, cancel);
            ASSERT_TRUE (conversion.ready()) << conversion.error;
            EXPECT_EQ (conversion.threadsUsed, threads);
            EXPECT_EQ (progress.framesDone.load(), progress.framesTotal.load());
            EXPECT_EQ (progress.framesTotal.load(), 9000u + 3001u + 12000u + 3u);
            EXPECT_EQ (parallel.sampleRate, pair.from) << "prepare leaves the pool alone";
            ASSERT_TRUE (conversion.commit (parallel));
            EXPECT_FALSE (conversion.commit (parallel)) << "a conversion is committed once";

            EXPECT_EQ (parallel.sampleRate, pair.to);
            const auto expected = snapshot (sequential);
            const auto actual = snapshot (parallel);
            ASSERT_EQ (actual.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i)
            {
                SCOPED_TRACE (i);
                EXPECT_GT (actual[i].samples + (shapes[i].frames == 0 ? 1u : 0u), 0u);
                EXPECT_TRUE (actual[i] == expected[i]) << "bits " << actual[i].bits << " vs " << expected[i].bits;
            }
        }
}

TEST (PoolConversion, CancelLeavesThePoolAsItWas)
{
    CInstrument instrument (44100);
    for (int i = 0; i < 8; ++i)
        instrument.wavePool.AddWaveData (testWave (88200, 2, 44100, i).release());
    instrument.wavePool.sampleRate = 44100;
    const auto before = snapshot (instrument.wavePool);

    CPoolConversion::Progress progress;
    std::atomic<bool> cancel { false };
    // Stops the work as soon as the first piece of a wave is done.
    std::thread watcher ([&] {
        while (progress.framesDone.load() == 0)
            std::this_thread::yield();
        cancel = true;
    });
    auto conversion = instrument.PrepareSampleRate (48000, 2, progress, cancel);
    watcher.join();

    EXPECT_TRUE (conversion.cancelled);
    EXPECT_FALSE (conversion.ready());
    EXPECT_LT (progress.framesDone.load(), progress.framesTotal.load()) << "stopped mid-way";
    EXPECT_FALSE (instrument.CommitSampleRate (conversion));
    EXPECT_EQ (instrument.lastError, CInstrument::kCancelledText);
    EXPECT_EQ (instrument.sampleRate, 44100u);
    EXPECT_EQ (instrument.wavePool.sampleRate, 44100u);
    expectUnchanged (instrument.wavePool, before);
}

TEST (PoolConversion, ARefusedWaveChangesNothing)
{
    const struct
    {
        const char* what;
        std::vector<WaveShape> shapes;
        bool addEmpty;
        const char* error;
    } cases[] = {
        { "a wave at no audio rate", { { 500, 1, 44100 }, { 400, 1, 500 }, { 300, 2, 44100 } }, false,
          "the sample rate of 500 Hz is outside 1000 Hz to 768000 Hz" },
        { "two of them", { { 400, 2, 500 }, { 500, 1, 44100 }, { 400, 1, 800 } }, false,
          "the sample rate of 500 Hz is outside 1000 Hz to 768000 Hz (and 1 more samples)" },
        { "a wave without audio", { { 500, 1, 44100 }, { 300, 2, 44100 } }, true, "the sample holds no audio" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        CInstrument instrument (44100);
        fill (instrument.wavePool, c.shapes, 44100);
        if (c.addEmpty)
        {
            auto empty = std::make_unique<CWaveData>();
            empty->sampleRate = 22050;
            instrument.wavePool.AddWaveData (empty.release());
        }
        const auto before = snapshot (instrument.wavePool);

        instrument.SetSampleRate (48000);
        EXPECT_EQ (instrument.lastError, c.error);
        EXPECT_EQ (instrument.sampleRate, 44100u);
        EXPECT_EQ (instrument.wavePool.sampleRate, 44100u);
        expectUnchanged (instrument.wavePool, before);
    }
}

TEST (PoolConversion, CommitRefusesAPoolThatChangedMeanwhile)
{
    CWaveDataPool pool;
    fill (pool, { { 2000, 1, 44100 }, { 1000, 2, 44100 } }, 44100);
    CPoolConversion::Progress progress;
    const std::atomic<bool> cancel { false };
    auto conversion = CPoolConversion::prepare (pool, 48000, 2, progress, cancel);
    ASSERT_TRUE (conversion.ready());

    pool.AddWaveData (testWave (100, 1, 44100, 9).release());
    const auto before = snapshot (pool);
    EXPECT_FALSE (conversion.commit (pool));
    EXPECT_FALSE (conversion.error.empty());
    EXPECT_EQ (pool.sampleRate, 44100u);
    expectUnchanged (pool, before);
}
