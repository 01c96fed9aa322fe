#include "ImportCommand.h"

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
    return CommandSyntax ("import", "an .sfz file or a Hydrogen drumkit.xml to a .kci")
        .argument ("SOURCE", "the .sfz file, or the kit's drumkit.xml or folder")
        .output ("FILE", true)
        .valued ("--rate", "R", "the instrument's rate in Hz (default: the highest of its samples)")
        .valued ("--preset", "NAME", "the release-time preset of RVG_Ini.xml");
}

int ImportCommand::run (const CommandLine& line, ToolOutput& output)
{
    std::string problem;
    unsigned int rate = 0;
    if (line.has ("--rate") && ! line.rate ("--rate", rate, problem))
    {
        output.error (problem);
        return 2;
    }
    const OutputTarget target (line.value ("-o"), line.has ("--force"));
    if (! target.check ({ OutputTarget::argumentFile (line.positionals[0]) }, problem))
    {
        output.error (problem);
        return 1;
    }

    CReleaseValues release;
    if (! PresetChoice::resolve (line.value ("--preset"), release, problem))
    {
        output.error (problem);
        return 1;
    }

    const std::string& source = line.positionals[0];
    CSampleMapping mapping;
    DroppedFeatures dropped;
    if (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (source.c_str())).hasFileExtension (".sfz"))
    {
        SfzReader reader;
        const bool ok = reader.read (source, mapping, problem);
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
        if (! ok)
        {
            output.error (problem);
            return 1;
        }
    }

    // The samples are inputs too: the output must not be one of them.
    const auto chosen = SampleRateChoice::choose (mapping, rate);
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
    dropped.report (output);

    if (! target.writeInstrument (instrument, problem))
    {
        output.error (problem);
        return 1;
    }
    return 0;
}
