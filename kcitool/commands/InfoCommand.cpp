/*
 * Describes what a .kci holds, either as text or as one JSON object. It covers the stored rate,
 * each articulation with its release range and layers, each layer's velocity, volume and release
 * ranges and its slots, and each sample's channels, frames, compressed size and bits per value.
 * Both printers walk the instrument in the same order and show the same fields.
 */
#include "InfoCommand.h"

#include "CommandLine.h"
#include "InstrumentData.h"
#include "KciFile.h"
#include "ToolOutput.h"

#include <juce_core/juce_core.h>

#include <cstdio>

namespace
{
// %.9g gives at most nine significant digits and drops trailing zeros, so 0.5 prints as 0.5 and
// 1e-10 as 1e-10. 32 bytes are enough to hold any such text.
std::string number (double value)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.9g", value);
    return text;
}

// Reads the bytes as UTF-8 so that non-ASCII names reach the JSON as the same characters.
juce::String utf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.c_str());
}

// Compressed bits divided by stored values, counting both channels: 44100 values in 352800 bits
// gives 8. An empty sample gives 0 instead of a division by zero.
double bitsPerValue (const CWaveData& wave)
{
    return wave.ReplySamplesCount() == 0 ? 0.0 : (double) wave.ReplyCompressedDataSizeInBits() / wave.ReplySamplesCount();
}

// Each DynamicObject is wrapped in a juce::var, which reference-counts it and owns it from then
// on.
juce::var toJson (CInstrument& instrument, unsigned int rate)
{
    auto* root = new juce::DynamicObject();
    root->setProperty ("rate", (int) rate);

    juce::Array<juce::var> articulations;
    for (auto& articulation : instrument.articulations)
    {
        auto* a = new juce::DynamicObject();
        a->setProperty ("name", utf8 (articulation.name));
        a->setProperty ("minReleaseTime", articulation.ReplyMinReleaseTime());
        a->setProperty ("maxReleaseTime", articulation.ReplyMaxReleaseTime());
        juce::Array<juce::var> layers;
        for (auto& layer : articulation.layers)
        {
            auto* l = new juce::DynamicObject();
            l->setProperty ("velocity", layer.minVelocity);
            l->setProperty ("minVolume", layer.minVolume);
            l->setProperty ("maxVolume", layer.maxVolume);
            l->setProperty ("minReleaseTime", layer.minReleaseTime);
            l->setProperty ("maxReleaseTime", layer.maxReleaseTime);
            juce::Array<juce::var> slots;
            for (unsigned long s = 0; s < layer.ReplyMultyWavesCount(); ++s)
            {
                // Only the first wave index of each multi-wave is shown. kEmptyWaveIdx marks a
                // slot with no sample and becomes null here, so the positions of the following
                // slots stay the same.
                const auto index = layer.ReplyMultyWaveByNumber (s)->ReplyWaveDataIdxByNumber (0);
                if (index == kEmptyWaveIdx)
                {
                    slots.add (juce::var());
                    continue;
                }
                auto* slot = new juce::DynamicObject();
                slot->setProperty ("sample", (int) index);
                slot->setProperty ("name", utf8 (instrument.wavePool.GetDisplayName (index)));
                slots.add (juce::var (slot));
            }
            l->setProperty ("slots", slots);
            layers.add (juce::var (l));
        }
        a->setProperty ("layers", layers);
        articulations.add (juce::var (a));
    }
    root->setProperty ("articulations", articulations);

    juce::Array<juce::var> samples;
    // Samples are listed by pool index, the same number the slots above refer to.
    for (uint32_t i = 0; i < instrument.wavePool.wavesCount; ++i)
    {
        const auto& wave = *instrument.wavePool.ReplyWaveData (i);
        const int channels = wave.IsStereo() ? 2 : 1;
        auto* s = new juce::DynamicObject();
        s->setProperty ("name", utf8 (wave.displayName));
        s->setProperty ("channels", channels);
        // Frames count values per channel: a stereo sample with 2000 stored values has 1000
        // frames.
        s->setProperty ("frames", (juce::int64) (wave.ReplySamplesCount() / (uint32_t) channels));
        s->setProperty ("compressedBytes", (juce::int64) wave.ReplyCompressedDataSizeInBytes());
        s->setProperty ("bitsPerValue", bitsPerValue (wave));
        samples.add (juce::var (s));
    }
    root->setProperty ("samples", samples);
    return juce::var (root);
}

void printText (CInstrument& instrument, unsigned int rate, std::ostream& out)
{
    out << "rate: " << rate << " Hz\n";
    out << "articulations: " << instrument.articulations.size() << '\n';
    for (size_t a = 0; a < instrument.articulations.size(); ++a)
    {
        auto& articulation = instrument.articulations[a];
        out << "  " << a << " \"" << articulation.name << "\": release " << number (articulation.ReplyMinReleaseTime())
            << " .. " << number (articulation.ReplyMaxReleaseTime()) << ", " << articulation.layers.size()
            << " layers\n";
        for (size_t j = 0; j < articulation.layers.size(); ++j)
        {
            auto& layer = articulation.layers[j];
            out << "    layer " << j << ": velocity " << layer.minVelocity << ", volume " << number (layer.minVolume)
                << " .. " << number (layer.maxVolume) << ", release " << number (layer.minReleaseTime) << " .. "
                << number (layer.maxReleaseTime) << ", slots:";
            for (unsigned long s = 0; s < layer.ReplyMultyWavesCount(); ++s)
            {
                const auto index = layer.ReplyMultyWaveByNumber (s)->ReplyWaveDataIdxByNumber (0);
                // Empty slots still print something, so the slot count on each line matches
                // ReplyMultyWavesCount.
                if (index == kEmptyWaveIdx)
                    out << " (empty)";
                else
                    out << " [" << index << "] \"" << instrument.wavePool.GetDisplayName (index) << '"';
            }
            out << '\n';
        }
    }
    out << "samples: " << instrument.wavePool.wavesCount << '\n';
    for (uint32_t i = 0; i < instrument.wavePool.wavesCount; ++i)
    {
        const auto& wave = *instrument.wavePool.ReplyWaveData (i);
        const int channels = wave.IsStereo() ? 2 : 1;
        out << "  [" << i << "] \"" << wave.displayName << "\": " << channels << (channels == 2 ? " channels, " : " channel, ")
            << wave.ReplySamplesCount() / (uint32_t) channels << " frames, " << wave.ReplyCompressedDataSizeInBytes()
            << " bytes, " << number (bitsPerValue (wave)) << " bits per value\n";
    }
}
} // namespace

CommandSyntax InfoCommand::syntax()
{
    return CommandSyntax ("info", "rate, articulations, layers, slots and samples")
        .argument ("FILE", "the instrument (.kci)")
        .flag ("--json", "the same as one JSON object");
}

int InfoCommand::run (const CommandLine& line, ToolOutput& output)
{
    // Held at the file's own rate: nothing is converted just to be described.
    CInstrument instrument (0);
    if (! KciFile::load (line.positionals[0], instrument, output))
        return 1;

    const unsigned int rate = KciFile::storedRate (instrument);
    // With --json, output.out receives only the JSON object and a newline, with no text lines
    // around it.
    if (line.has ("--json"))
        output.out << juce::JSON::toString (toJson (instrument, rate)).toStdString() << '\n';
    else
        printText (instrument, rate, output.out);
    return 0;
}
