#include "BankSampleFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <filesystem>

BankSampleFolder::BankSampleFolder()
{
    // Made by a call that fails when the folder exists, so that imports running at once (tests
    // in parallel) never share a folder that the first to finish would take away.
    const auto temp = std::filesystem::path (juce::File::getSpecialLocation (juce::File::tempDirectory)
                                                 .getFullPathName()
                                                 .toStdString());
    std::error_code error;
    for (int n = 0; n < 100000; ++n)
    {
        const auto candidate = temp / ("kcitool-bank-" + std::to_string (n));
        if (std::filesystem::create_directory (candidate, error))
        {
            folder = juce::File (juce::String::fromUTF8 (candidate.string().c_str()));
            return;
        }
        if (error && ! std::filesystem::exists (candidate))
            break; // not a name taken: the temporary folder cannot be written
    }
}

BankSampleFolder::~BankSampleFolder()
{
    if (folder != juce::File())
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
    if (folder == juce::File())
    {
        problem = "cannot make a folder for the samples in " +
                  juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName().toStdString();
        return false;
    }
    const auto file = folder.getChildFile (juce::String::fromUTF8 (names.unique (name).c_str()) + ".wav");
    const size_t count = channels > 0 ? frames.size() / (size_t) channels : 0;
    if (channels < 1 || channels > 2)
    {
        problem = "sample '" + name + "' has " + std::to_string (channels) + " channels (an instrument plays 1 or 2)";
        return false;
    }
    if (count == 0 || count > (size_t) std::numeric_limits<int>::max())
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

bool BankSampleFolder::writePcm (const std::string& key, const std::string& name, const uint8_t* bytes, size_t size,
                                 int channels, int bits, double rate, std::string& path, std::string& problem)
{
    const size_t width = (size_t) bits / 8;
    if (bytes == nullptr || (bits != 8 && bits != 16 && bits != 24 && bits != 32))
    {
        problem = "sample '" + name + "' has " + std::to_string (bits) + "-bit values, which this import does not read";
        return false;
    }
    std::vector<int32_t> values;
    values.reserve (size / width);
    for (size_t at = 0; at + width <= size; at += width)
    {
        const uint8_t* p = bytes + at;
        if (bits == 8)
            values.push_back (((int32_t) p[0] - 128) * 256);
        else if (bits == 16)
            values.push_back ((int16_t) (p[0] | (p[1] << 8)));
        else
        {
            // The top three bytes of a 24- or 32-bit value, sign kept.
            const uint32_t top = (uint32_t) p[width - 3] << 8 | (uint32_t) p[width - 2] << 16 | (uint32_t) p[width - 1] << 24;
            values.push_back ((int32_t) top >> 8);
        }
    }
    values.resize (values.size() - values.size() % (size_t) std::max (channels, 1));
    return write (key, name, values, channels, bits == 8 || bits == 16 ? 16 : 24, rate, path, problem);
}
