#include "OutputTarget.h"

#include "InstrumentData.h"
#include "ReplacingFileWriter.h"
#include "SampleMapping.h"

namespace
{
/** Links followed at most, as the system's own path lookup does. */
constexpr int kMaxLinkHops = 40;

juce::File followLinks (juce::File file)
{
    for (int hop = 0; hop < kMaxLinkHops && file.isSymbolicLink(); ++hop)
        file = file.getLinkedTarget();
    return file;
}
} // namespace

OutputTarget::OutputTarget (const std::string& path, bool forced)
    : given (path), file (argumentFile (path)), force (forced)
{
}

juce::File OutputTarget::argumentFile (const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
}

std::vector<juce::File> OutputTarget::inputsOf (const CSampleMapping& mapping, const std::string& source)
{
    std::vector<juce::File> inputs{argumentFile (source)};
    for (const auto& file : mapping.files())
        inputs.push_back (argumentFile (file));
    return inputs;
}

bool OutputTarget::sameFile (const juce::File& a, const juce::File& b)
{
    const auto x = followLinks (a);
    const auto y = followLinks (b);
    if (x == y)
        return true;
    if (!x.existsAsFile() || !y.existsAsFile())
        return false;
    // An identifier (an inode number) is unique on one volume only; size and time make two
    // volumes' files with the same number all but impossible to take for one.
    const auto id = x.getFileIdentifier();
    return id != 0 && id == y.getFileIdentifier() && x.getSize() == y.getSize() &&
           x.getLastModificationTime() == y.getLastModificationTime();
}

const juce::File* OutputTarget::findSame (const juce::File& output, const std::vector<juce::File>& inputs)
{
    for (const auto& input : inputs)
        if (sameFile (output, input))
            return &input;
    return nullptr;
}

bool OutputTarget::check (const std::vector<juce::File>& inputs, std::string& problem) const
{
    if (const auto* input = findSame (file, inputs))
    {
        problem = "'" + given + "' is one of the inputs (" + input->getFullPathName().toStdString() +
                  "); it is never overwritten";
        return false;
    }
    if (followLinks (file).isDirectory())
    {
        problem = "'" + given + "' is a folder";
        return false;
    }
    if (file.exists() && !force)
    {
        problem = "'" + given + "' exists; not overwritten (--force replaces it)";
        return false;
    }
    // Asked of the writer before any work: a device or an unwritable folder is refused now,
    // not after every sample was read. Nothing is written; the trial file goes at once.
    CReplacingFileWriter trial;
    if (!trial.open (file))
    {
        problem = "cannot write '" + given + "': " + trial.failureReason();
        return false;
    }
    trial.abandon();
    return true;
}

bool OutputTarget::writeInstrument (CInstrument& instrument, std::string& problem) const
{
    if (instrument.ConvertInstrument (file.getFullPathName().toRawUTF8()))
        return true;
    // The writer's words carry the path and the system's reason.
    problem = instrument.lastError.empty() ? "cannot write '" + given + "'" : instrument.lastError;
    return false;
}

bool OutputTarget::writeBytes (const void* data, size_t size, std::string& problem) const
{
    std::string why;
    if (writeFile (file, data, size, why))
        return true;
    problem = "cannot write '" + given + "': " + why;
    return false;
}

bool OutputTarget::writeFile (const juce::File& file, const void* data, size_t size, std::string& why)
{
    CReplacingFileWriter writer;
    if (writer.open (file))
    {
        writer.write (data, size);
        if (writer.close())
            return true;
    }
    why = writer.failureReason();
    return false;
}
