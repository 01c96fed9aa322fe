#include "BankSampleFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

BankSampleFolder::BankSampleFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kcitool-bank", "", false))
{
    folder.createDirectory();
}

BankSampleFolder::~BankSampleFolder()
{
    folder.deleteRecursively();
}

std::string BankSampleFolder::find (const std::string& key) const
{
    const auto found = written.find (key);
    return found == written.end() ? std::string() : found->second;
}

bool BankSampleFolder::write (const std::string& key, const std::string& name, const std::vector<int32_t>& frames,
                              int channels, int bits, double rate, std::string& path, std::string& problem)
{
    const auto file = folder.getChildFile (juce::String::fromUTF8 (names.unique (name).c_str()) + ".wav");
    const size_t count = channels > 0 ? frames.size() / (size_t) channels : 0;
    if (channels < 1 || channels > 2 || count == 0 || count > (size_t) std::numeric_limits<int>::max())
    {
        problem = "sample '" + name + "' has no frames to write";
        return false;
    }
    // The writer takes values at the top of 32 bits, so 24 bits reach the file unchanged.
    std::vector<std::vector<int>> planes ((size_t) channels, std::vector<int> (count));
    for (size_t i = 0; i < count; ++i)
        for (size_t c = 0; c < (size_t) channels; ++c)
            planes[c][i] = (int) ((uint32_t) frames[i * (size_t) channels + c] << (32 - bits));
    std::vector<const int*> pointers;
    for (const auto& plane : planes)
        pointers.push_back (plane.data());
    pointers.push_back (nullptr);

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    std::unique_ptr<juce::AudioFormatWriter> writer;
    if (stream != nullptr)
        writer.reset (wav.createWriterFor (stream.get(), rate, (unsigned int) channels, bits, {}, 0));
    if (writer == nullptr)
    {
        problem = "cannot write the sample '" + name + "' to " + folder.getFullPathName().toStdString();
        return false;
    }
    stream.release(); // the writer owns it now
    if (! writer->write (pointers.data(), (int) count))
    {
        problem = "cannot write the sample '" + name + "'";
        return false;
    }
    writer.reset();
    path = file.getFullPathName().toStdString();
    written[key] = path;
    return true;
}
