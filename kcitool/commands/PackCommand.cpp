/*
 * Packs a folder into a .kci. The mapping comes from the folder's mapping file when one is
 * present, as extract leaves it, and otherwise from the subfolder layout. The output is checked
 * twice before StreamedPack writes: first against the folder, then against every sample and the
 * mapping file. --dry-run skips both checks and the write, and prints the mapping instead.
 */
#include "PackCommand.h"

#include "CommandLine.h"
#include "FolderMapper.h"
#include "InstrumentBuilder.h"
#include "MappingFile.h"
#include "MappingPrinter.h"
#include "OutputTarget.h"
#include "PresetChoice.h"
#include "SampleRateChoice.h"
#include "StreamedPack.h"
#include "ToolOutput.h"

#include <juce_core/juce_core.h>

CommandSyntax PackCommand::syntax()
{
    return CommandSyntax ("pack", "a folder of samples (or an extracted one) to a .kci")
        .argument ("DIR", "the folder: each subfolder an articulation")
        .output ("FILE", false)
        .valued ("--rate", "R", "the instrument's rate in Hz (default: the highest of its samples)")
        .flag ("--dry-run", "print the mapping, write nothing")
        .valued ("--preset", "NAME", "the release-time preset of RVG_Ini.xml");
}

int PackCommand::run (const CommandLine& line, ToolOutput& output)
{
    std::string problem;
    unsigned int rate = 0;
    if (line.has ("--rate") && ! line.rate ("--rate", rate, problem))
    {
        output.error (problem);
        return 2;
    }
    // -o is required unless --dry-run is given. A dry run that also has -o still writes nothing.
    if (! line.has ("-o") && ! line.has ("--dry-run"))
    {
        output.error ("'pack' needs -o FILE (or --dry-run)");
        return 2;
    }
    const bool writes = ! line.has ("--dry-run");
    const OutputTarget target (line.value ("-o"), line.has ("--force"));
    // This early check refuses an output that is the folder itself, before any mapping is read.
    if (writes && ! target.check ({ OutputTarget::argumentFile (line.positionals[0]) }, problem))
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

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (line.positionals[0].c_str()));
    const auto mappingFile = folder.getChildFile (MappingFile::kFileName);
    CSampleMapping mapping;
    // The mere presence of the mapping file decides how the folder is read. If that file fails to
    // parse, the command fails; it does not fall back to the subfolder layout.
    const bool fromMapping = mappingFile.existsAsFile();
    if (fromMapping ? ! MappingFile::read (mappingFile.getFullPathName().toStdString(), mapping, problem)
                    : ! FolderMapper::map (line.positionals[0], mapping, problem))
    {
        output.error (problem);
        return 1;
    }

    // The samples and the mapping file are inputs too: the output must not be one of them.
    auto inputs = OutputTarget::inputsOf (mapping, line.positionals[0]);
    inputs.push_back (mappingFile);
    if (writes && ! target.check (inputs, problem))
    {
        output.error (problem);
        return 1;
    }
    // The rate is chosen and reported in a dry run too, so the printed result uses the same rate a
    // real pack would.
    const auto chosen = SampleRateChoice::choose (mapping, rate);
    chosen.report (output);
    // The samples are read as they are written, never held all at once; the dry run reads only
    // what the order by level and the velocities it prints need.
    if (! (writes ? StreamedPack::write (mapping, release, chosen.rate, target.file.getFullPathName().toStdString(),
                                         line.value ("-o"), output, problem)
                  : StreamedPack::dryRun (mapping, release, chosen.rate, output, problem)))
    {
        output.error (problem);
        return 1;
    }
    // The mapping is printed only after the dry run has succeeded.
    if (! writes)
        MappingPrinter::print (mapping, output.out);
    return 0;
}
