#include "SfzWriter.h"

#include "InstrumentData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
/** Seventeen significant digits: a double that reads back as itself. */
std::string exact (double value)
{
    char text[40];
    std::snprintf (text, sizeof (text), "%.17g", value);
    return text;
}
/** A name that reads back whole as a label: the value runs to the next "name=" or header and
    is trimmed, so a name holding those or ending in spaces would come back otherwise (its
    sample's file name, which import takes when there is no label, keeps it then). */
bool isLabel (const std::string& name)
{
    return ! name.empty() && name.find_first_of ("=<\r\n") == std::string::npos && name.front() != ' '
           && name.back() != ' ' && name.front() != '\t' && name.back() != '\t';
}
} // namespace

void SfzWriter::write (CInstrument& instrument, const std::vector<std::string>& fileNames, const std::string& source,
                       std::ostream& out)
{
    out << "// " << source << ", written by kcitool: articulation i plays on note " << kFirstNote << " + i.\n";
    for (size_t a = 0; a < instrument.articulations.size(); ++a)
    {
        auto& articulation = instrument.articulations[a];
        const int key = kFirstNote + (int) a;
        if (key > 127)
            break;
        // The label runs to the end of its line, so a line break in a name would end it early.
        std::string label = articulation.name;
        std::replace_if (label.begin(), label.end(), [] (char c) { return c == '\n' || c == '\r'; }, ' ');
        out << "\n<group> key=" << key << " group_label=" << label << '\n';

        bool wroteRegion = false;
        const size_t layers = articulation.layers.size();
        for (size_t j = 0; j < layers; ++j)
        {
            auto& layer = articulation.layers[j];
            const int lovel = std::clamp (layer.minVelocity, 0, 127);
            const int next = j + 1 < layers ? articulation.layers[j + 1].minVelocity : 128;
            const int hivel = std::clamp (next - 1, lovel, 127);

            // The layer's loudest volume as `volume` in dB, which every SFZ player reads; the
            // velocity curve then runs from its quietest volume at lovel to it at hivel.
            const double maxVolume = layer.maxVolume;
            std::string level;
            if (maxVolume > 0.0)
            {
                level = "volume=" + exact (20.0 * std::log10 (maxVolume));
                if (lovel != hivel)
                    level += " amp_velcurve_" + std::to_string (lovel) + "="
                             + exact ((double) layer.minVolume / maxVolume);
                level += " amp_velcurve_" + std::to_string (hivel) + "=1";
            }
            else
                level = "amp_velcurve_" + std::to_string (lovel) + "=0 amp_velcurve_" + std::to_string (hivel) + "=0";
            const std::string release = "ampeg_release=" + exact (layer.minReleaseTime) + " ampeg_vel2release="
                                        + exact ((double) layer.maxReleaseTime - (double) layer.minReleaseTime);

            const unsigned long slots = layer.ReplyMultyWavesCount();
            for (unsigned long s = 0; s < slots; ++s)
            {
                const auto index = layer.ReplyMultyWaveByNumber (s)->ReplyWaveDataIdxByNumber (0);
                if (index >= fileNames.size())
                    continue;
                out << "<region> lovel=" << lovel << " hivel=" << hivel;
                if (slots > 1)
                    out << " seq_length=" << slots << " seq_position=" << s + 1;
                out << ' ' << level << ' ' << release;
                const std::string name = instrument.wavePool.GetDisplayName (index);
                if (isLabel (name))
                    out << " region_label=" << name;
                out << " sample=" << fileNames[index] << '\n';
                wroteRegion = true;
            }
        }
        // A region without a sample keeps the note of an articulation that plays nothing: the
        // articulations after it are read back on their own notes.
        if (! wroteRegion)
            out << "<region>\n";
    }
}
