/*
 * Converts a .kci to another rate by loading it into an instrument built at that rate and writing
 * it out again. Bad usage exits 2 and other failures exit 1. The rate and the output path are both
 * checked before anything is loaded.
 */
#include "ConvertCommand.h"

#include "CommandLine.h"
#include "InstrumentData.h"
#include "KciFile.h"
#include "OutputTarget.h"
#include "ToolOutput.h"

CommandSyntax ConvertCommand::syntax()
{
    return CommandSyntax ("convert", "every sample converted to rate R")
        .argument ("FILE", "the instrument (.kci)")
        .valued ("--rate", "R", "the new rate in Hz", true)
        .output ("OUT", true);
}

int ConvertCommand::run (const CommandLine& line, ToolOutput& output)
{
    std::string problem;
    unsigned int rate = 0;
    if (! line.rate ("--rate", rate, problem))
    {
        output.error (problem);
        return 2;
    }
    // The source is listed as an input, so an output that names the file being read is refused
    // before any loading.
    const OutputTarget target (line.value ("-o"), line.has ("--force"));
    if (! target.check ({ OutputTarget::argumentFile (line.positionals[0]) }, problem))
    {
        output.error (problem);
        return 1;
    }

    // The loader converts every sample whose stored rate differs from the instrument's.
    output.progress ("converting", 0, 1);
    CInstrument instrument (rate);
    if (! KciFile::load (line.positionals[0], instrument, output))
        return 1;
    output.progress ("converting", 1, 1);

    if (! target.writeInstrument (instrument, problem))
    {
        output.error (problem);
        return 1;
    }
    return 0;
}
