#pragma once

#include "SampleMapping.h"

#include <string>
#include <vector>

class ToolOutput;

/**
    The rate an instrument is built at, and which samples that converts: the rate asked for
    (--rate), else the highest among the samples, so that no sample loses its top octave to a
    conversion down (a 48 kHz sample among 44.1 kHz ones keeps its 48 kHz). Import and pack
    both choose by this rule.
*/
class SampleRateChoice
{
public:
    /** The samples are the files `mapping` names. `asked` 0: none asked for; then the highest
        readable rate among them, else the mapping's own rate, else 44100. */
    static SampleRateChoice choose (const CSampleMapping& mapping, unsigned int asked);

    /** Says the rate chosen (when none was asked for) and names the samples converted to it (a
        long list up to kNamesShown, then how many more), after `subject` when one is given;
        warns of each sample cut short. */
    void report (ToolOutput& output, const std::string& subject = {}) const;

    /** The rate of an audio file, by its content; 0 when it cannot be read. `cutOff` tells
        whether the file is cut short (its header claims more audio than it holds). */
    static unsigned int rateOf (const std::string& path, bool& cutOff);

    static constexpr size_t kNamesShown = 20;

    unsigned int rate = 44100;
    bool asked = false;
    /** The samples at another rate, as the mapping names their files, each once. */
    std::vector<std::string> converted;
    /** The samples whose files are cut short, as the mapping names them, each once. */
    std::vector<std::string> cutOff;
};
