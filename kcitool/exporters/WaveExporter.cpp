#include "WaveExporter.h"

#include "ReplacingFileWriter.h"
#include "WaveData.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
/** The codec's values are magnitudes over 2^23. */
constexpr double kFullScale24 = 8388608.0;
/** JUCE's FileOutputStream buffer: a volume with less room than one cannot take the next write. */
constexpr size_t kStreamBufferBytes = 16384;
} // namespace

bool WaveExporter::write (const CWaveData& wave, unsigned int sampleRate, const juce::File& file, int& bitsWritten,
                          std::string& problem)
{
    const int channels = wave.IsStereo() ? 2 : 1;
    const size_t values = wave.ReplySamplesCount();
    const size_t frames = values / (size_t) channels;
    if (frames > (size_t) std::numeric_limits<int>::max() || sampleRate == 0)
    {
        problem = "the sample does not fit a WAV file";
        return false;
    }

    // Buffers kept from one sample to the next of a thread: fresh memory costs a page fault per
    // 4 KB on first touch, which made writing the samples take more system time than work.
    thread_local std::vector<float> decoded;
    thread_local std::vector<std::vector<int>> channelData;
    decoded.resize (values);
    if (values > 0)
        wave.decodeToBuffer (decoded.data());

    bool fits24 = true;
    for (const float v : decoded)
    {
        const double scaled = (double) v * kFullScale24;
        if (scaled != std::floor (scaled) || scaled < -kFullScale24 || scaled > kFullScale24 - 1.0)
        {
            fits24 = false;
            break;
        }
    }
    bitsWritten = fits24 ? 24 : 32;

    // One array per channel: 24-bit values as JUCE takes them (at the top of a 32-bit word),
    // 32-bit floats as their bit patterns.
    channelData.resize ((size_t) channels);
    for (auto& data : channelData)
        data.resize (frames);
    for (size_t j = 0; j < frames; ++j)
        for (int c = 0; c < channels; ++c)
        {
            const float v = decoded[j * (size_t) channels + (size_t) c];
            int word;
            if (fits24)
                word = (int) ((uint32_t) (int32_t) ((double) v * kFullScale24) << 8);
            else
                std::memcpy (&word, &v, sizeof (word));
            channelData[(size_t) c][j] = word;
        }

    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    // The system's words, as the instrument writer puts them ("the disk is full").
    const auto fail = [&] (const juce::FileOutputStream& s) {
        problem = CReplacingFileWriter::describeWriteFailure (s.getStatus().getErrorMessage().toStdString(),
                                                              file.getParentDirectory(), kStreamBufferBytes);
        return false;
    };
    if (! stream->openedOk())
        return fail (*stream);
    auto* written = stream.get();
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), (double) sampleRate, (unsigned int) channels, bitsWritten, {}, 0));
    if (writer == nullptr)
    {
        problem = "the sample does not fit a WAV file";
        return false;
    }
    stream.release(); // the writer owns it now

    const int* pointers[3] = { channelData[0].data(), channels == 2 ? channelData[1].data() : nullptr, nullptr };
    bool ok = frames == 0 || writer->write (pointers, (int) frames);
    if (ok)
        ok = writer->flush() && written->getStatus().wasOk();
    if (! ok)
        return fail (*written);
    writer.reset();
    if (! file.existsAsFile())
    {
        problem = "the file is gone after it was written";
        return false;
    }
    return true;
}
