#include "BankImport.h"

#include "BankFileCheck.h"
#include "BankSampleFolder.h"
#include "FileNames.h"
#include "InstrumentBuilder.h"
#include "InstrumentData.h"
#include "OutputTarget.h"
#include "SampleRateChoice.h"
#include "ToolOutput.h"

#include <juce_core/juce_core.h>

#include <cstdio>

namespace
{
juce::File resolve (const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
}

bool format (const std::string& source, BankReader::Format& result)
{
    const auto file = resolve (source);
    if (file.hasFileExtension (".sf2"))
        result = BankReader::Format::sf2;
    else if (file.hasFileExtension (".dls"))
        result = BankReader::Format::dls;
    else if (file.hasFileExtension (".gig"))
        result = BankReader::Format::gig;
    else
        return false;
    return true;
}

/** A MIDI program or bank number given on the command line; -1 when not given. */
bool number (const std::string& text, int maximum, int& result)
{
    result = -1;
    if (text.empty())
        return true;
    char* end = nullptr;
    const long value = std::strtol (text.c_str(), &end, 10);
    if (end == text.c_str() || *end != 0 || value < 0 || value > maximum)
        return false;
    result = (int) value;
    return true;
}

std::string fileName (const BankPreset& preset)
{
    char numbers[16];
    std::snprintf (numbers, sizeof numbers, "%03d-%03d ", preset.bank, preset.program);
    return numbers + preset.name;
}

/** The preset `--program` (and `--bank`) names: with no bank given, the lowest bank's. */
const BankPreset* choose (const std::vector<BankPreset>& presets, int program, int bank)
{
    const BankPreset* chosen = nullptr;
    for (const auto& preset : presets)
        if (preset.program == program && (bank < 0 || preset.bank == bank) && (chosen == nullptr || preset.bank < chosen->bank))
            chosen = &preset;
    return chosen;
}

/** Builds one preset's instrument and writes it; false with `problem` set (after the bank's name). */
bool importPreset (BankPreset preset, BankReader& reader, BankSampleFolder& samples, SfzReader& mapper,
                   const BankImport::Options& options, const juce::File& target, ToolOutput& output, std::string& problem)
{
    for (auto& region : preset.regions)
    {
        const std::string key = region["sample"];
        std::string path = samples.find (key);
        if (path.empty() && ! reader.writeSample (key, samples, path, problem))
        {
            problem = ": preset '" + preset.name + "': " + problem;
            return false;
        }
        region["sample"] = path;
    }
    CSampleMapping mapping;
    if (! mapper.mapRegions (preset.regions, "", "", mapping, problem))
    {
        problem = ": preset '" + preset.name + "'" + problem;
        return false;
    }
    const auto chosen = SampleRateChoice::choose (mapping, options.rate);
    chosen.report (output, target.getFileNameWithoutExtension().toStdString());
    CInstrument instrument (chosen.rate);
    if (! InstrumentBuilder::build (mapping, options.release, instrument, output, problem))
    {
        problem = ": preset '" + preset.name + "': " + problem;
        return false;
    }
    // Existing files were refused (or allowed by --force) before anything was read.
    const OutputTarget written (target.getFullPathName().toStdString(), true);
    if (! written.writeInstrument (instrument, problem))
    {
        problem = ": " + problem;
        return false;
    }
    return true;
}
} // namespace

bool BankImport::handles (const std::string& source)
{
    BankReader::Format ignored;
    return format (source, ignored);
}

int BankImport::run (const Options& options, ToolOutput& output)
{
    BankReader::Format kind;
    int program = -1, bank = -1;
    if (! format (options.source, kind) || ! number (options.program, 127, program) || ! number (options.bank, 16383, bank))
    {
        output.error ("--program takes 0 to 127, --bank 0 to 16383");
        return 2;
    }
    if (bank >= 0 && program < 0)
    {
        output.error ("--bank needs --program");
        return 2;
    }

    const std::string name = "'" + options.source + "'";
    const auto file = resolve (options.source);
    // The bank is mapped, not copied: the check and the samples read it in place.
    juce::MemoryMappedFile mapped (file, juce::MemoryMappedFile::readOnly);
    if (! file.existsAsFile() || (mapped.getData() == nullptr && file.getSize() > 0))
    {
        output.error (name + (file.existsAsFile() ? ": cannot be read" : ": no such file"));
        return 1;
    }
    RiffTree tree;
    std::string problem;
    if (! BankFileCheck::check (static_cast<const uint8_t*> (mapped.getData()), mapped.getSize(), kind, tree, problem))
    {
        output.error (name + " " + problem);
        return 1;
    }
    auto reader = BankReader::open (kind, file.getFullPathName().toStdString(), tree);
    std::vector<BankPreset> presets;
    if (! reader->readPresets (presets, problem))
    {
        output.error (name + " " + problem);
        return 1;
    }

    std::vector<const BankPreset*> chosen;
    if (program >= 0)
    {
        const BankPreset* preset = choose (presets, program, bank);
        if (preset == nullptr)
        {
            output.error (name + " has no preset with program " + options.program
                          + (bank >= 0 ? " in bank " + options.bank : std::string()));
            return 1;
        }
        chosen.push_back (preset);
    }
    else
        for (const auto& preset : presets)
            chosen.push_back (&preset);
    if (chosen.empty())
    {
        output.error (name + " has no presets");
        return 1;
    }

    const auto target = resolve (options.output);
    if (program >= 0)
    {
        const OutputTarget single (options.output, options.force);
        if (! single.check ({ resolve (options.source) }, problem))
        {
            output.error (problem);
            return 1;
        }
    }
    const bool madeFolder = program < 0 && ! target.isDirectory();
    if (madeFolder && ! target.createDirectory())
    {
        output.error ("cannot make the folder '" + options.output + "'");
        return 1;
    }
    // On failure nothing this run wrote stays behind.
    std::vector<juce::File> made;
    const auto fail = [&] (const std::string& message) {
        for (const auto& file : made)
            file.deleteFile();
        if (madeFolder)
            target.deleteRecursively();
        output.error (message);
        return 1;
    };

    BankSampleFolder samples;
    SfzReader mapper;
    FileNames names;
    for (const BankPreset* preset : chosen)
    {
        // A preset that plays no sample is skipped in a whole-bank import.
        if (preset->regions.empty() && program < 0)
        {
            output.note ("preset '" + preset->name + "' plays no sample and was skipped");
            continue;
        }
        const auto destination =
            program >= 0 ? target
                         : target.getChildFile (juce::String::fromUTF8 (names.unique (fileName (*preset)).c_str()) + ".kci");
        if (program < 0 && destination.exists() && ! options.force)
            return fail ("'" + destination.getFullPathName().toStdString() + "' exists; not overwritten (--force replaces it)");
        if (! importPreset (*preset, *reader, samples, mapper, options, destination, output, problem))
            return fail (name + problem);
        made.push_back (destination);
    }
    if (made.empty())
        return fail (name + " has no preset that plays a sample");
    // Only what the imported presets lose is told, not what the rest of the bank holds.
    for (const BankPreset* preset : chosen)
        reader->dropped.add (preset->dropped);
    mapper.dropped.report (output);
    reader->dropped.report (output);
    return 0;
}
