#include "VerifyCommand.h"

#include "CommandLine.h"
#include "InstrumentData.h"
#include "KciFile.h"
#include "ToolOutput.h"

int VerifyCommand::run (const CommandLine& line, ToolOutput& output)
{
    std::string problem;
    if (! line.check (1, {}, {}, problem))
    {
        output.error (problem);
        return 2;
    }

    CInstrument instrument (0);
    if (! KciFile::load (line.positionals[0], instrument, output))
        return 1;
    if (! output.quiet)
        output.out << line.positionals[0] << ": OK, " << instrument.articulations.size() << " articulations, "
                   << instrument.wavePool.wavesCount << " samples\n";
    return 0;
}
