#include "ExtractCommand.h"

#include "CommandLine.h"
#include "InstrumentData.h"
#include "KciFile.h"
#include "MappingFile.h"
#include "OutputFolder.h"
#include "SampleExport.h"
#include "ToolOutput.h"

int ExtractCommand::run (const CommandLine& line, ToolOutput& output)
{
    std::string problem;
    if (! line.check (2, {}, {}, problem))
    {
        output.error (problem);
        return 2;
    }

    CInstrument instrument (0);
    if (! KciFile::load (line.positionals[0], instrument, output))
        return 1;

    OutputFolder folder;
    if (! folder.begin (line.positionals[1], problem))
    {
        output.error (problem);
        return 1;
    }

    const unsigned int rate = KciFile::storedRate (instrument);
    SampleExport exported;
    if (! exported.write (instrument, rate, folder, output, problem))
    {
        output.error (problem);
        return 1;
    }

    CSampleMapping mapping = exported.mappingOf (instrument);
    mapping.sampleRate = rate;
    if (! MappingFile::write (mapping, folder.file (MappingFile::kFileName).getFullPathName().toStdString())
        || ! folder.commit (problem))
    {
        output.error (problem.empty() ? "cannot write the mapping" : problem);
        return 1;
    }
    return 0;
}
