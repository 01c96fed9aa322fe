#include "PackCommand.h"

#include "CommandLine.h"
#include "FolderMapper.h"
#include "InstrumentBuilder.h"
#include "InstrumentData.h"
#include "MappingFile.h"
#include "MappingPrinter.h"
#include "PresetChoice.h"
#include "ToolOutput.h"

#include <juce_core/juce_core.h>

int PackCommand::run (const CommandLine& line, ToolOutput& output)
{
    std::string problem;
    unsigned int rate = 0;
    if (! line.check (1, { "--dry-run" }, { "-o", "--rate", "--preset" }, problem)
        || (line.has ("--rate") && ! line.rate ("--rate", rate, problem)))
    {
        output.error (problem);
        return 2;
    }
    if (! line.has ("-o") && ! line.has ("--dry-run"))
    {
        output.error ("'pack' needs -o FILE (or --dry-run)");
        return 2;
    }

    CReleaseValues release;
    if (! PresetChoice::resolve (line.value ("--preset"), release, problem))
    {
        output.error (problem);
        return 1;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (line.positionals[0].c_str()));
    const auto mappingFile = folder.getChildFile (MappingFile::kFileName);
    CSampleMapping mapping;
    const bool fromMapping = mappingFile.existsAsFile();
    if (fromMapping ? ! MappingFile::read (mappingFile.getFullPathName().toStdString(), mapping, problem)
                    : ! FolderMapper::map (line.positionals[0], mapping, problem))
    {
        output.error (problem);
        return 1;
    }

    if (rate == 0)
        rate = mapping.sampleRate != 0 ? mapping.sampleRate : InstrumentBuilder::firstFileRate (mapping);
    CInstrument instrument (rate);
    if (! InstrumentBuilder::build (mapping, release, instrument, output, problem))
    {
        output.error (problem);
        return 1;
    }

    // The dry run reads the samples too: the order by level and the velocities it prints are
    // those a real run would write.
    if (line.has ("--dry-run"))
    {
        MappingPrinter::print (mapping, output.out);
        return 0;
    }

    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (line.value ("-o").c_str()));
    if (! instrument.ConvertInstrument (target.getFullPathName().toRawUTF8()))
    {
        output.error ("cannot write '" + line.value ("-o") + "'");
        return 1;
    }
    return 0;
}
