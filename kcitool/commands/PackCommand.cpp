#include "PackCommand.h"

#include "CommandLine.h"
#include "FolderMapper.h"
#include "InstrumentBuilder.h"
#include "MappingFile.h"
#include "MappingPrinter.h"
#include "PresetChoice.h"
#include "StreamedPack.h"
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
    // The samples are read as they are written, never held all at once; the dry run reads only
    // what the order by level and the velocities it prints need.
    const bool dryRun = line.has ("--dry-run");
    const auto target =
        juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (line.value ("-o").c_str()));
    if (!(dryRun ? StreamedPack::dryRun (mapping, release, rate, output, problem)
                 : StreamedPack::write (mapping, release, rate, target.getFullPathName().toStdString(),
                                        line.value ("-o"), output, problem)))
    {
        output.error (problem);
        return 1;
    }
    if (dryRun)
        MappingPrinter::print (mapping, output.out);
    return 0;
}
