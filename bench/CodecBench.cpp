// Speed of the sample codec against libFLAC and memcpy, on the same 24-bit stereo audio:
// a decaying tone with a silent tail, and white noise. Figures are values per second
// (items_per_second); a stereo frame is two values.
//
//   korv_bench --benchmark_filter='Codec'
#include "WaveData.h"

#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int kRate = 44100;
// 441000 frames, two values each.
constexpr int kFrames = kRate * 10;    // ten seconds of stereo: 882000 values
// At 100 frames per request, FillBufferWithSampleData gets 200 values per call, 4410 calls per
// pass.
constexpr int kFramesPerRequest = 100; // what the audition player asks for at a time

// Values are passed as benchmark arguments and index material()'s two sets.
enum Material
{
    tone = 0,
    noise = 1
};

/** 24-bit values (as integers) of the chosen material, interleaved stereo. */
const std::vector<int32_t>& material (int which)
{
    // Static, so each set is built once, on first use, and shared by every benchmark. Each holds
    // 882000 values.
    static const std::vector<int32_t> sets[2] = {
        []
        {
            // 440/660 Hz at full scale decaying over 7 s, then 3 s of silence.
            std::vector<int32_t> v (2 * (size_t)kFrames, 0);
            // 7 x 44100 = 308700 frames carry the tone. The remaining frames keep the zeros the
            // vector was created with.
            for (int f = 0; f < kRate * 7; ++f)
            {
                // exp(-1.5t) falls to about 2.75e-5 at t = 7 s, so the last tone frames are still
                // near ±230 before the silence.
                const double t = (double)f / kRate, envelope = std::exp (-t * 1.5);
                // 8388607 is 2^23 - 1, the largest positive 24-bit value; the cast truncates
                // toward zero.
                v[2 * (size_t)f] = (int32_t)(8388607.0 * envelope * std::sin (2 * M_PI * 440.0 * t));
                v[2 * (size_t)f + 1] = (int32_t)(8388607.0 * envelope * std::sin (2 * M_PI * 660.0 * t));
            }
            return v;
        }(),
        []
        {
            // A fixed seed makes the noise, and therefore the compressed sizes, the same on every
            // run.
            std::mt19937 random (1);
            // The range is symmetric, so -8388608 never occurs.
            std::uniform_int_distribution<int32_t> value (-8388607, 8388607);
            std::vector<int32_t> v (2 * (size_t)kFrames);
            for (auto& x : v)
                x = value (random);
            return v;
        }(),
    };
    return sets[which];
}

std::vector<float> asFloats (const std::vector<int32_t>& ints)
{
    std::vector<float> values (ints.size());
    for (size_t i = 0; i < ints.size(); ++i)
        values[i] = (float)ints[i] / 8388608.0f; // exact: the codec gets back the same integers
    return values;
}

std::unique_ptr<CWaveData> compressedWave (int which)
{
    const auto values = asFloats (material (which));
    auto wave = std::make_unique<CWaveData>();
    wave->floatData = new float[values.size()];
    std::copy (values.begin(), values.end(), wave->floatData);
    // samplesCount counts values, not frames: 882000 here.
    wave->samplesCount = (uint32_t)values.size();
    wave->channelsCount = 2;
    wave->stereo = true;
    wave->sampleRate = kRate;
    wave->compressFloatData();
    return wave;
}

void setLabel (benchmark::State& state, int which)
{
    state.SetLabel (which == tone ? "decaying tone" : "white noise");
}

//==============================================================================
void CodecKorvDecodeCursor (benchmark::State& state)
{
    const int which = (int)state.range (0);
    const auto wave = compressedWave (which);
    std::vector<float> buffer (2 * kFramesPerRequest);
    for (auto _ : state)
    {
        // The cursor is reset every iteration, so each iteration decodes the whole wave from its
        // start.
        uint32_t bitPosition, blockCounter, samplesDelivered, magnitudeMask, signMask, alignShift;
        uint8_t sampleWidth;
        wave->InitCounters (bitPosition, blockCounter, sampleWidth, samplesDelivered, magnitudeMask, signMask,
                            alignShift);
        bool ended = false;
        while (!ended)
        {
            // The loop stops once the call returns true, i.e. after the wave's end has been
            // delivered.
            ended = wave->FillBufferWithSampleData ((long)buffer.size(), buffer.data(), bitPosition, blockCounter,
                                                    sampleWidth, samplesDelivered, magnitudeMask, signMask, alignShift);
            // Keeps the compiler from dropping the decoded writes as unused.
            benchmark::DoNotOptimize (buffer.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed (state.iterations() * wave->ReplySamplesCount());
    // Compressed bytes per value. Raw floats take 4 and the 24-bit source 3.
    state.counters["bytes_per_value"] = (double)wave->ReplyCompressedDataSizeInBytes() / wave->ReplySamplesCount();
    setLabel (state, which);
}

void CodecKorvDecodeWhole (benchmark::State& state)
{
    const int which = (int)state.range (0);
    const auto wave = compressedWave (which);
    // One float per value: 882000.
    std::vector<float> out (wave->ReplySamplesCount());
    for (auto _ : state)
    {
        wave->decodeToBuffer (out.data());
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * wave->ReplySamplesCount());
    setLabel (state, which);
}

void CodecKorvEncode (benchmark::State& state)
{
    const int which = (int)state.range (0);
    const auto values = asFloats (material (which));
    CWaveData wave;
    wave.channelsCount = 2;
    wave.stereo = true;
    for (auto _ : state)
    {
        // Refilling floatData is kept out of the timing, so each iteration times only the
        // compression of a full buffer.
        state.PauseTiming();
        wave.floatData = new float[values.size()];
        std::copy (values.begin(), values.end(), wave.floatData);
        wave.samplesCount = (uint32_t)values.size();
        state.ResumeTiming();
        wave.compressFloatData();
        benchmark::DoNotOptimize (wave.ReplyDataPtr());
    }
    state.SetItemsProcessed (state.iterations() * (int64_t)values.size());
    state.counters["bytes_per_value"] = (double)wave.ReplyCompressedDataSizeInBytes() / (double)values.size();
    setLabel (state, which);
}

void CodecMemcpyDecodedSize (benchmark::State& state)
{
    // The same value count as the decoded material, so each iteration copies 882000 x 4 = 3528000
    // bytes: a floor for the decoders.
    const std::vector<float> from (2 * (size_t)kFrames, 0.25f);
    std::vector<float> to (from.size());
    for (auto _ : state)
    {
        std::memcpy (to.data(), from.data(), from.size() * sizeof (float));
        benchmark::DoNotOptimize (to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * (int64_t)from.size());
}

//==============================================================================
std::vector<uint8_t> flacEncode (const std::vector<int32_t>& values, unsigned level)
{
    std::vector<uint8_t> out;
    // Reserves the raw 24-bit size, 3 bytes per value.
    out.reserve (values.size() * 3);
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels (encoder, 2);
    FLAC__stream_encoder_set_bits_per_sample (encoder, 24);
    FLAC__stream_encoder_set_sample_rate (encoder, kRate);
    FLAC__stream_encoder_set_compression_level (encoder, level);
    // The estimate counts frames per channel: 441000.
    FLAC__stream_encoder_set_total_samples_estimate (encoder, values.size() / 2);
    // Appends each chunk libFLAC emits to the vector passed in as client data.
    auto write =
        [] (const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes, uint32_t, uint32_t, void* client)
    {
        auto* target = static_cast<std::vector<uint8_t>*> (client);
        target->insert (target->end(), buffer, buffer + bytes);
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    };
    // No seek, tell or metadata callbacks are given, so the stream is written start to end into
    // `out`.
    FLAC__stream_encoder_init_stream (encoder, write, nullptr, nullptr, nullptr, &out);
    // The count passed is frames, half the interleaved values.
    FLAC__stream_encoder_process_interleaved (encoder, values.data(), (uint32_t)(values.size() / 2));
    FLAC__stream_encoder_finish (encoder);
    FLAC__stream_encoder_delete (encoder);
    return out;
}

// The decoder's read cursor into the encoded bytes (`position`) and its write cursor into the
// output floats (`written`).
struct FlacSource
{
    const std::vector<uint8_t>* bytes;
    size_t position;
    float* out;
    size_t written;
};

/** Decodes to interleaved floats, as a player needs them, and returns the values written. */
size_t flacDecode (const std::vector<uint8_t>& bytes, float* out)
{
    FlacSource source{&bytes, 0, out, 0};
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    auto read = [] (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* count, void* client)
    {
        auto* s = static_cast<FlacSource*> (client);
        // Hands out at most what remains; once 0 bytes remain, the end of the stream is reported.
        const size_t n = std::min (*count, s->bytes->size() - s->position);
        std::memcpy (buffer, s->bytes->data() + s->position, n);
        s->position += n;
        *count = n;
        return n == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    };
    auto write =
        [] (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const buffer[], void* client)
    {
        auto* s = static_cast<FlacSource*> (client);
        // blocksize is the frame count per channel. buffer[0] and buffer[1] are the left and right
        // channels, interleaved into `o`.
        const uint32_t n = frame->header.blocksize;
        float* o = s->out + s->written;
        for (uint32_t i = 0; i < n; ++i)
        {
            // Scales by 1/2^23, as asFloats does, so both codecs produce the same floats from the
            // same integers.
            o[2 * i] = (float)buffer[0][i] * (1.0f / 8388608.0f);
            o[2 * i + 1] = (float)buffer[1][i] * (1.0f / 8388608.0f);
        }
        s->written += 2 * (size_t)n;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    // Decode errors are ignored here; CodecFlacDecode's length check reports a short decode.
    auto error = [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {};
    FLAC__stream_decoder_init_stream (decoder, read, nullptr, nullptr, nullptr, nullptr, write, nullptr, error,
                                      &source);
    FLAC__stream_decoder_process_until_end_of_stream (decoder);
    FLAC__stream_decoder_finish (decoder);
    FLAC__stream_decoder_delete (decoder);
    return source.written;
}

void CodecFlacEncode (benchmark::State& state)
{
    const int which = (int)state.range (0);
    // The second argument is libFLAC's compression level.
    const unsigned level = (unsigned)state.range (1);
    const auto& values = material (which);
    size_t bytes = 0;
    for (auto _ : state)
    {
        const auto encoded = flacEncode (values, level);
        // Every iteration encodes the same input, so the last size stands for all of them.
        bytes = encoded.size();
        benchmark::DoNotOptimize (encoded.data());
    }
    state.SetItemsProcessed (state.iterations() * (int64_t)values.size());
    state.counters["bytes_per_value"] = (double)bytes / (double)values.size();
    setLabel (state, which);
}

void CodecFlacDecode (benchmark::State& state)
{
    const int which = (int)state.range (0);
    const auto& values = material (which);
    // Encoded once at level 5, outside the loop, so only decoding is timed.
    const auto encoded = flacEncode (values, 5);
    // 65536 floats of headroom beyond the expected 882000, as the write callback does not check
    // the end of `out`.
    std::vector<float> out (values.size() + 65536);
    for (auto _ : state)
    {
        const size_t written = flacDecode (encoded, out.data());
        if (written != values.size())
            state.SkipWithError ("libFLAC decoded a different length");
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * (int64_t)values.size());
    setLabel (state, which);
}
} // namespace

// Each benchmark runs once per material: Arg 0 is the tone and Arg 1 the noise.
BENCHMARK (CodecKorvDecodeCursor)->Arg (tone)->Arg (noise)->Unit (benchmark::kMillisecond);
BENCHMARK (CodecKorvDecodeWhole)->Arg (tone)->Arg (noise)->Unit (benchmark::kMillisecond);
BENCHMARK (CodecKorvEncode)->Arg (tone)->Arg (noise)->Unit (benchmark::kMillisecond);
BENCHMARK (CodecFlacDecode)->Arg (tone)->Arg (noise)->Unit (benchmark::kMillisecond);
// Level 5 is libFLAC's default, level 0 its fastest.
BENCHMARK (CodecFlacEncode)
    ->Args ({tone, 5})
    ->Args ({noise, 5})
    ->Args ({tone, 0})
    ->Args ({noise, 0})
    ->Unit (benchmark::kMillisecond);
// Takes no argument: the copied values are constant and do not depend on the material.
BENCHMARK (CodecMemcpyDecodedSize)->Unit (benchmark::kMillisecond);
