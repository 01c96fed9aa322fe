/*
 * Unpacks an instrument into a staging folder as one WAV per sample at the file's stored rate,
 * plus the mapping file that pack reads. DIR receives nothing unless every sample and the mapping
 * are written and the commit succeeds.
 */
#include "ExtractCommand.h"

#include "CommandLine.h"
#include "InstrumentData.h"
#include "KciFile.h"
#include "MappingFile.h"
#include "OutputFolder.h"
#include "OutputTarget.h"
#include "SampleExport.h"
#include "ToolOutput.h"

CommandSyntax ExtractCommand::syntax()
{
    return CommandSyntax ("extract", "one WAV per sample and a mapping that pack reads back")
        .argument ("FILE", "the instrument (.kci)")
        .argument ("DIR", "the folder to write (new or empty)")
        .force ("write into a folder with files in it, replacing those of the same names");
}

int ExtractCommand::run (const CommandLine& line, ToolOutput& output)
{
    std::string problem;
    CInstrument instrument (0);
    if (! KciFile::load (line.positionals[0], instrument, output))
        return 1;

    OutputFolder folder;
    if (! folder.begin (line.positionals[1], line.has ("--force"), { OutputTarget::argumentFile (line.positionals[0]) },
                        problem))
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

    // The mapping refers to the WAVs under the names they were exported with. It carries the
    // stored rate, so pack can read the folder back at the rate the samples were written at.
    CSampleMapping mapping = exported.mappingOf (instrument);
    mapping.sampleRate = rate;
    if (! MappingFile::write (mapping, folder.file (MappingFile::kFileName).getFullPathName().toStdString(), problem)
        || ! folder.commit (problem))
    {
        output.error (problem);
        return 1;
    }
    return 0;
}
