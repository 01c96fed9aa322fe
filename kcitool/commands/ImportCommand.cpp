#include "ImportCommand.h"

#include "BankImport.h"
#include "CommandLine.h"
#include "HydrogenKitReader.h"
#include "InstrumentBuilder.h"
#include "InstrumentData.h"
#include "PresetChoice.h"
#include "SfzReader.h"
#include "ToolOutput.h"

#include <juce_core/juce_core.h>

int ImportCommand::run (const CommandLine& line, ToolOutput& output)
{
    std::string problem;
    unsigned int rate = 0;
    if (! line.check (1, {}, { "-o", "--rate", "--preset", "--program", "--bank" }, problem)
        || (line.has ("--rate") && ! line.rate ("--rate", rate, problem)))
    {
        output.error (problem);
        return 2;
    }
    if (! line.has ("-o"))
    {
        output.error ("'import' needs -o FILE");
        return 2;
    }

    CReleaseValues release;
    if (! PresetChoice::resolve (line.value ("--preset"), release, problem))
    {
        output.error (problem);
        return 1;
    }

    const std::string& source = line.positionals[0];
    if (BankImport::handles (source))
        return BankImport::run (
            { source, line.value ("-o"), line.value ("--program"), line.value ("--bank"), rate, release }, output);
    if (line.has ("--program") || line.has ("--bank"))
    {
        output.error ("--program and --bank choose a preset of an .sf2, .dls or .gig bank");
        return 2;
    }
    CSampleMapping mapping;
    DroppedFeatures dropped;
    if (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (source.c_str())).hasFileExtension (".sfz"))
    {
        SfzReader reader;
        const bool ok = reader.read (source, mapping, problem);
        dropped = reader.dropped;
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
        if (! ok)
        {
            output.error (problem);
            return 1;
        }
    }

    if (rate == 0)
        rate = InstrumentBuilder::firstFileRate (mapping);
    CInstrument instrument (rate);
    if (! InstrumentBuilder::build (mapping, release, instrument, output, problem))
    {
        output.error (problem);
        return 1;
    }
    dropped.report (output);

    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (line.value ("-o").c_str()));
    if (! instrument.ConvertInstrument (target.getFullPathName().toRawUTF8()))
    {
        output.error ("cannot write '" + line.value ("-o") + "'");
        return 1;
    }
    return 0;
}
