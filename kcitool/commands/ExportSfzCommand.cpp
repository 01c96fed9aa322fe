#include "ExportSfzCommand.h"

#include "CommandLine.h"
#include "InstrumentData.h"
#include "KciFile.h"
#include "OutputFolder.h"
#include "SampleExport.h"
#include "SfzWriter.h"
#include "ToolOutput.h"

#include <sstream>

int ExportSfzCommand::run (const CommandLine& line, ToolOutput& output)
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
    if (instrument.articulations.size() > (size_t) (128 - SfzWriter::kFirstNote))
        output.note ("only the first " + std::to_string (128 - SfzWriter::kFirstNote)
                     + " articulations have a note; the others are left out");

    OutputFolder folder;
    SampleExport exported;
    if (! folder.begin (line.positionals[1], problem)
        || ! exported.write (instrument, KciFile::storedRate (instrument), folder, output, problem))
    {
        output.error (problem);
        return 1;
    }

    const auto source = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (line.positionals[0].c_str()));
    std::ostringstream text;
    SfzWriter::write (instrument, exported.fileNames, source.getFileName().toStdString(), text);
    const auto sfz = folder.file (source.getFileNameWithoutExtension() + ".sfz");
    if (! sfz.replaceWithText (juce::String::fromUTF8 (text.str().c_str()), false, false, "\n") || ! folder.commit (problem))
    {
        output.error (problem.empty() ? "cannot write the .sfz file" : problem);
        return 1;
    }
    return 0;
}
