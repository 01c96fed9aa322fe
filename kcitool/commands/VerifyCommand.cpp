/*
 * Checks a .kci by loading it. A failed load exits 1. On success, a line with the articulation and
 * sample counts is printed unless output is quiet.
 */
#include "VerifyCommand.h"

#include "CommandLine.h"
#include "InstrumentData.h"
#include "KciFile.h"
#include "ToolOutput.h"

CommandSyntax VerifyCommand::syntax()
{
    return CommandSyntax ("verify", "exit 0 for a sound file, else 1 and what is wrong").argument ("FILE", "the instrument (.kci)");
}

int VerifyCommand::run (const CommandLine& line, ToolOutput& output)
{
    CInstrument instrument (0);
    if (! KciFile::load (line.positionals[0], instrument, output))
        return 1;
    if (! output.quiet)
        output.out << line.positionals[0] << ": OK, " << instrument.articulations.size() << " articulations, "
                   << instrument.wavePool.wavesCount << " samples\n";
    return 0;
}
