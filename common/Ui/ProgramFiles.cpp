#include "ProgramFiles.h"

namespace
{
/** The files in the executable's own folder. */
class BesideTheProgram : public ProgramFiles
{
public:
    juce::File presetFile() override
    {
#if JUCE_LINUX
        // There JUCE builds the application file from the start-up path, resolved against the
        // current working folder, which the file browser changes; the running program's own
        // path does not move.
        const auto application = juce::File::getSpecialLocation (juce::File::hostApplicationPath);
#else
        const auto application = juce::File::getSpecialLocation (juce::File::currentApplicationFile);
#endif
        return application.getParentDirectory().getChildFile ("RVG_Ini.xml");
    }
};

ProgramFiles* installedFiles = nullptr;
} // namespace

ProgramFiles& ProgramFiles::get()
{
    static BesideTheProgram besideTheProgram;
    return installedFiles != nullptr ? *installedFiles : besideTheProgram;
}

void ProgramFiles::install (ProgramFiles* files)
{
    installedFiles = files;
}
