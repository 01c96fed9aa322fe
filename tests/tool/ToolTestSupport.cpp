#include "ToolTestSupport.h"

#include "KciTool.h"
#include "ToolOutput.h"

#include <algorithm>
#include <sstream>

int ToolTest::run (const std::vector<std::string>& args)
{
    // Relative paths in the arguments resolve against the working folder, as in a shell.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    temp.get().setAsCurrentWorkingDirectory();
    std::ostringstream o, e;
    ToolOutput output (o, e, false);
    const int status = KciTool::run (args, output);
    previous.setAsCurrentWorkingDirectory();
    out = o.str();
    err = e.str();
    return status;
}

std::string ToolTest::path (const std::string& relative) const
{
    return temp.file (relative).getFullPathName().toStdString();
}

void ToolTest::writeWav (const std::string& relative, float amplitude, int frames, double rate, int channels)
{
    const auto file = temp.file (relative);
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (TestAudioFiles::write (file, "wav", rate, channels, 16, frames,
                                        TestAudioFiles::sine (441.0, rate, amplitude)));
}

void ToolTest::load (const std::string& file, CInstrument& instrument)
{
    ASSERT_TRUE (instrument.LoadCompressedInstrument (file.c_str())) << file;
}

std::vector<float> ToolTest::decoded (const CInstrument& instrument, unsigned long index)
{
    const auto* wave = instrument.wavePool.ReplyWaveData (index);
    std::vector<float> values (wave->ReplySamplesCount());
    wave->decodeToBuffer (values.data());
    return values;
}

unsigned long ToolTest::slot (CInstrument& instrument, size_t articulation, size_t layer, size_t slotNumber)
{
    return instrument.articulations.at (articulation).layers.at (layer).ReplyMultyWaveByNumber (slotNumber)->ReplyWaveDataIdxByNumber (0);
}

std::vector<std::string> ToolTest::listing() const
{
    // Hidden entries count too: a staging folder left behind would be a partial write.
    std::vector<std::string> names;
    for (const auto& entry : juce::RangedDirectoryIterator (temp.get(), true, "*", juce::File::findFilesAndDirectories))
        names.push_back (entry.getFile().getRelativePathFrom (temp.get()).toStdString());
    std::sort (names.begin(), names.end());
    return names;
}
