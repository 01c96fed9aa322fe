/*
 * Exports an instrument as WAV files plus an .sfz, all written into a staging folder first. The
 * instrument is loaded at its stored rate, then the samples are written, and the .sfz text is
 * built from the file names those samples received. Commit moves everything into DIR only after
 * every write has succeeded, so a failure on the way leaves DIR untouched by the export.
 */
#include "ExportSfzCommand.h"

#include "CommandLine.h"
#include "InstrumentData.h"
#include "KciFile.h"
#include "OutputFolder.h"
#include "OutputTarget.h"
#include "SampleExport.h"
#include "SfzWriter.h"
#include "ToolOutput.h"

#include <sstream>

CommandSyntax ExportSfzCommand::syntax()
{
    return CommandSyntax ("export-sfz", "WAVs and an .sfz that plays like the instrument")
        .argument ("FILE", "the instrument (.kci)")
        .argument ("DIR", "the folder to write (new or empty)")
        .force ("write into a folder with files in it, replacing those of the same names");
}

int ExportSfzCommand::run (const CommandLine& line, ToolOutput& output)
{
    std::string problem;
    CInstrument instrument (0);
    if (! KciFile::load (line.positionals[0], instrument, output))
        return 1;
    // Only 128 - kFirstNote notes lie between kFirstNote and 127. When there are more
    // articulations than that, a note is printed and the export still goes on.
    if (instrument.articulations.size() > (size_t) (128 - SfzWriter::kFirstNote))
        output.note ("only the first " + std::to_string (128 - SfzWriter::kFirstNote)
                     + " articulations have a note; the others are left out");

    OutputFolder folder;
    SampleExport exported;
    if (! folder.begin (line.positionals[1], line.has ("--force"), { OutputTarget::argumentFile (line.positionals[0]) },
                        problem)
        || ! exported.write (instrument, KciFile::storedRate (instrument), folder, output, problem))
    {
        output.error (problem);
        return 1;
    }

    // The source path is resolved only for its name: the .sfz takes the .kci's base name and is
    // passed the .kci's file name.
    const auto source = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (line.positionals[0].c_str()));
    std::ostringstream text;
    SfzWriter::write (instrument, exported.fileNames, source.getFileName().toStdString(), text);
    const auto sfz = folder.file (source.getFileNameWithoutExtension() + ".sfz");
    const std::string sfzText = text.str();
    std::string why;
    if (! OutputTarget::writeFile (sfz, sfzText.data(), sfzText.size(), why))
    {
        output.error ("cannot write the .sfz file: " + why);
        return 1;
    }
    if (! folder.commit (problem))
    {
        output.error (problem);
        return 1;
    }
    return 0;
}
