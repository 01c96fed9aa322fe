#include "ConvertCommand.h"

#include "CommandLine.h"
#include "InstrumentData.h"
#include "KciFile.h"
#include "ToolOutput.h"

#include <juce_core/juce_core.h>

int ConvertCommand::run (const CommandLine& line, ToolOutput& output)
{
    std::string problem;
    unsigned int rate = 0;
    if (! line.check (1, {}, { "--rate", "-o" }, problem) || ! line.has ("-o") || ! line.has ("--rate")
        || ! line.rate ("--rate", rate, problem))
    {
        output.error (problem.empty() ? "'convert' needs --rate R and -o OUT" : problem);
        return 2;
    }

    // The loader converts every sample whose stored rate differs from the instrument's.
    output.progress ("converting", 0, 1);
    CInstrument instrument (rate);
    if (! KciFile::load (line.positionals[0], instrument, output))
        return 1;
    output.progress ("converting", 1, 1);

    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (line.value ("-o").c_str()));
    if (! instrument.ConvertInstrument (target.getFullPathName().toRawUTF8()))
    {
        output.error ("cannot write '" + line.value ("-o") + "'"
                      + (instrument.lastError.empty() ? std::string() : ": " + instrument.lastError));
        return 1;
    }
    return 0;
}
