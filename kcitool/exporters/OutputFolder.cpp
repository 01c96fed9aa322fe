#include "OutputFolder.h"

#include "OutputTarget.h"

OutputFolder::~OutputFolder()
{
    if (! committed && staging != juce::File())
        staging.deleteRecursively();
}

bool OutputFolder::begin (const std::string& path, bool force, const std::vector<juce::File>& readFrom,
                          std::string& problem)
{
    target = OutputTarget::argumentFile (path);
    inputs = readFrom;
    if (target.existsAsFile())
    {
        problem = OutputTarget::findSame (target, inputs) != nullptr
                      ? "'" + path + "' is one of the inputs; it is never overwritten"
                      : "'" + path + "' already exists and is not a folder";
        return false;
    }
    if (! force && target.isDirectory() && target.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*") > 0)
    {
        problem = "'" + path + "' already exists and is not an empty folder (--force writes into it, replacing files of the same names)";
        return false;
    }
    // A folder the user may not write stays as it is: an empty one is not swapped for a new
    // one beside it, and a full one is not written into only for the first file to fail.
    if (target.isDirectory() && ! target.hasWriteAccess())
    {
        problem = "cannot write into '" + path + "': the folder is not writable";
        return false;
    }
    const auto parent = target.getParentDirectory();
    if (! parent.isDirectory())
    {
        problem = "'" + parent.getFullPathName().toStdString() + "': no such folder";
        return false;
    }
    staging = parent.getNonexistentChildFile ("." + target.getFileName() + ".kcitool-partial", {}, false);
    if (const auto made = staging.createDirectory(); made.failed())
    {
        problem = "cannot create a folder in '" + parent.getFullPathName().toStdString() + "': "
                  + made.getErrorMessage().toStdString();
        staging = juce::File();
        return false;
    }
    return true;
}

bool OutputFolder::mergeInto (std::string& problem)
{
    const auto written = staging.findChildFiles (juce::File::findFiles, false);
    // Every name is checked before any file moves: a refusal leaves the folder as it was.
    for (const auto& file : written)
    {
        const auto destination = target.getChildFile (file.getFileName());
        if (OutputTarget::findSame (destination, inputs) != nullptr)
        {
            problem = "'" + destination.getFullPathName().toStdString() + "' is one of the inputs; it is never overwritten";
            return false;
        }
        if (destination.isDirectory())
        {
            problem = "'" + destination.getFullPathName().toStdString() + "' is a folder";
            return false;
        }
    }
    for (const auto& file : written)
    {
        const auto destination = target.getChildFile (file.getFileName());
        if (! file.replaceFileIn (destination))
        {
            problem = "cannot replace '" + destination.getFullPathName().toStdString() + "'";
            return false;
        }
    }
    staging.deleteRecursively(); // empty now: what is left of it is harmless
    return true;
}

bool OutputFolder::commit (std::string& problem)
{
    if (target.isDirectory() && target.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*") > 0)
    {
        if (! mergeInto (problem))
            return false;
        committed = true;
        return true;
    }
    // An empty target folder is replaced, so the rename below can take its name.
    if (target.isDirectory() && ! target.deleteFile())
    {
        problem = "cannot replace the empty folder '" + target.getFullPathName().toStdString() + "'";
        return false;
    }
    if (! staging.moveFileTo (target))
    {
        problem = "cannot move the written files to '" + target.getFullPathName().toStdString() + "'";
        return false;
    }
    committed = true;
    return true;
}
