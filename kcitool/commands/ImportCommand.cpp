/*
 * Turns an SFZ file or a Hydrogen kit into one .kci, or hands a sampler bank to BankImport. The
 * order is: parse the rate and the release preset, branch off banks, check the output against the
 * source, read the source into a mapping, check the output against the sample files, choose the
 * rate, build the instrument, then write it. Usage errors exit 2 and other failures exit 1.
 */
#include "ImportCommand.h"

#include "BankImport.h"
#include "CommandLine.h"
#include "HydrogenKitReader.h"
#include "InstrumentBuilder.h"
#include "InstrumentData.h"
#include "OutputTarget.h"
#include "PresetChoice.h"
#include "SampleRateChoice.h"
#include "SfzReader.h"
#include "ToolOutput.h"

#include <juce_core/juce_core.h>

CommandSyntax ImportCommand::syntax()
{
    return CommandSyntax ("import", "an .sfz file or a Hydrogen drumkit.xml to a .kci; a bank to one per preset")
        .argument ("SOURCE", "the .sfz file, the kit's drumkit.xml or folder, or an .sf2, .dls or .gig bank")
        .output ("FILE", true)
        .valued ("--program", "P", "the bank's preset of this program alone, into FILE")
        .valued ("--bank", "B", "with --program: the bank the preset is in")
        .valued ("--rate", "R", "the instrument's rate in Hz (default: the highest of its samples)")
        .valued ("--preset", "NAME", "the release-time preset of RVG_Ini.xml");
}

int ImportCommand::run (const CommandLine& line, ToolOutput& output)
{
    std::string problem;
    unsigned int rate = 0;
    // --rate is parsed only when it is given. Otherwise rate stays 0, and that 0 is what
    // SampleRateChoice receives.
    if (line.has ("--rate") && ! line.rate ("--rate", rate, problem))
    {
        output.error (problem);
        return 2;
    }
    CReleaseValues release;
    if (! PresetChoice::resolve (line.value ("--preset"), release, problem))
    {
        output.error (problem);
        return 1;
    }

    // A whole bank goes into a folder: the bank import checks its outputs itself.
    const std::string& source = line.positionals[0];
    // Banks return here, before the single-file output check and before --program and --bank are
    // refused, because those two options only apply to banks.
    if (BankImport::handles (source))
        return BankImport::run ({ source, line.value ("-o"), line.value ("--program"), line.value ("--bank"), rate,
                                  release, line.has ("--force") },
                                output);
    const OutputTarget target (line.value ("-o"), line.has ("--force"));
    if (! target.check ({ OutputTarget::argumentFile (line.positionals[0]) }, problem))
    {
        output.error (problem);
        return 1;
    }
    // Outside the bank path these options have no meaning, so giving either one is a usage error.
    if (line.has ("--program") || line.has ("--bank"))
    {
        output.error ("--program and --bank choose a preset of an .sf2, .dls or .gig bank");
        return 2;
    }
    CSampleMapping mapping;
    DroppedFeatures dropped;
    const auto sourceFile = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (source.c_str()));
    // A Hydrogen kit is its folder or its description (drumkit.xml); any other file that is
    // no SFZ would be read as one and refused for what it is not.
    if (sourceFile.existsAsFile() && ! sourceFile.hasFileExtension (".sfz") && ! sourceFile.hasFileExtension (".xml"))
    {
        output.error ("'" + source + "' is not a kind import reads: an .sfz file, a Hydrogen kit (its folder or "
                      "drumkit.xml), or an .sf2, .dls or .gig bank");
        return 1;
    }
    // An .xml file, or any path that is not an existing file (such as a kit's folder or a missing
    // path), goes to the Hydrogen reader.
    if (sourceFile.hasFileExtension (".sfz"))
    {
        SfzReader reader;
        const bool ok = reader.read (source, mapping, problem);
        // The dropped features are copied even when reading fails, but they are reported only
        // after the instrument has been built.
        dropped = reader.dropped;
        for (const auto& note : reader.files.notes)
            output.note (note);
        if (! ok)
        {
            output.error (problem);
            return 1;
        }
    }
    else
    {
        HydrogenKitReader reader;
        const bool ok = reader.read (source, mapping, problem);
        dropped = reader.dropped;
        for (const auto& note : reader.files.notes)
            output.note (note);
        for (const auto& note : reader.notes)
            output.note (note);
        for (const auto& warning : reader.warnings)
            output.warning (warning);
        if (! ok)
        {
            output.error (problem);
            return 1;
        }
    }

    // The samples are inputs too: the output must not be one of them.
    const auto chosen = SampleRateChoice::choose (mapping, rate);
    // inputsOf builds, from the mapping and the source path, the list of files the output must
    // differ from.
    if (! target.check (OutputTarget::inputsOf (mapping, source), problem))
    {
        output.error (problem);
        return 1;
    }
    chosen.report (output);
    CInstrument instrument (chosen.rate);
    if (! InstrumentBuilder::build (mapping, release, instrument, output, problem))
    {
        output.error (problem);
        return 1;
    }
    // Reported here, once the build has succeeded, so a failed import lists nothing that was
    // dropped.
    dropped.report (output);

    if (! target.writeInstrument (instrument, problem))
    {
        output.error (problem);
        return 1;
    }
    return 0;
}
