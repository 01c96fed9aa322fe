// Feeds arbitrary bytes, as an .sf2, .dls or .gig bank, to `kcitool import` (the whole-bank
// form). The first byte picks the extension; the rest is the file. Whatever the bytes, either
// the import refuses with a message naming the file and writes no ".kci", or it succeeds and
// has written at least one. libgig only ever sees what BankFileCheck passed.
// Seeds: fuzz/seeds-fuzz_bank_import (tests/tool/BankFuzzSeedsTest.cpp makes them again).
#include "FuzzFiles.h"
#include "KciTool.h"
#include "ToolOutput.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>

using FuzzFiles::check;

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const char* const extensions[] = { ".sf2", ".dls", ".gig" };
    static const juce::File workFolder = FuzzFiles::folder ("korv-fuzz-bank-import");
    const auto bank = workFolder.getChildFile (juce::String ("input") + extensions[data[0] % 3]);
    const auto out = workFolder.getChildFile ("out");
    out.deleteRecursively();
    check (bank.replaceWithData (data + 1, size - 1));

    std::ostringstream o, e;
    ToolOutput output (o, e, false);
    output.quiet = true;
    const int status = KciTool::run ({ "import", bank.getFullPathName().toStdString(), "-o",
                                       out.getFullPathName().toStdString() },
                                     output);
    const int written = out.isDirectory() ? out.getNumberOfChildFiles (juce::File::findFiles, "*.kci") : 0;
    if (status == 0)
        check (written > 0);
    else
    {
        check (status == 1);
        check (written == 0);
        check (e.str().find (bank.getFileName().toStdString()) != std::string::npos);
    }
    bank.deleteFile();
    out.deleteRecursively();
    return 0;
}
