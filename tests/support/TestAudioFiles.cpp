#include "TestAudioFiles.h"

#include <cmath>

namespace TestAudioFiles
{
bool write (const juce::File& file, const juce::String& format, double sampleRate, int channels, int bitsPerSample,
            int frames, const Generator& generator)
{
    file.deleteFile();
    std::unique_ptr<juce::AudioFormat> audioFormat;
    if (format == "aiff")
        audioFormat = std::make_unique<juce::AiffAudioFormat>();
    else
        audioFormat = std::make_unique<juce::WavAudioFormat>();

    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;

    juce::StringPairArray metadata;
    std::unique_ptr<juce::AudioFormatWriter> writer (audioFormat->createWriterFor (
        stream.get(), sampleRate, (unsigned int) channels, bitsPerSample, metadata, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now

    juce::AudioBuffer<float> buffer (channels, juce::jmax (1, frames));
    buffer.clear();
    for (int c = 0; c < channels; ++c)
        for (int f = 0; f < frames; ++f)
            buffer.setSample (c, f, generator (f, c));
    return frames == 0 || writer->writeFromAudioSampleBuffer (buffer, 0, frames);
}

Generator sine (double frequency, double sampleRate, float amplitude)
{
    return [=] (int frame, int) {
        return amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * frame / sampleRate);
    };
}

TempFolder::TempFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("korvtest", ""))
{
    folder.createDirectory();
}

TempFolder::~TempFolder()
{
    folder.deleteRecursively();
}
} // namespace TestAudioFiles
