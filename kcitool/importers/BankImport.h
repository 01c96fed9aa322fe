#pragma once

#include "ReleaseValues.h"

#include <string>

class ToolOutput;

/**
    `import BANK.sf2|.dls|.gig -o DIR` (one ".kci" per preset, named "BBB-PPP Name.kci") and
    `import BANK --program P [--bank B] -o FILE.kci` (that preset alone). The bank is checked
    before libgig reads it; each preset's regions go through the SFZ import's mapping rules, its
    samples through a temporary folder of WAV files that is gone afterwards.
*/
class BankImport
{
public:
    struct Options
    {
        std::string source, output;
        std::string program, bank; // as given; empty when not
        unsigned int rate = 0;     // 0: the highest rate among each preset's samples
        CReleaseValues release;
        bool force = false;        // existing files are replaced only when set
    };

    /** True for the extensions this import reads. */
    static bool handles (const std::string& source);

    /** The exit status: 0 done, 1 with a message when the bank or an output cannot be used,
        2 for a wrong option. */
    static int run (const Options& options, ToolOutput& output);
};
