#include "OutputFolder.h"

OutputFolder::~OutputFolder()
{
    if (! committed && staging != juce::File())
        staging.deleteRecursively();
}

bool OutputFolder::begin (const std::string& path, std::string& problem)
{
    target = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (path));
    if (target.existsAsFile() || (target.isDirectory() && target.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*") > 0))
    {
        problem = "'" + path + "' already exists and is not an empty folder";
        return false;
    }
    const auto parent = target.getParentDirectory();
    if (! parent.isDirectory())
    {
        problem = "'" + parent.getFullPathName().toStdString() + "': no such folder";
        return false;
    }
    staging = parent.getNonexistentChildFile ("." + target.getFileName() + ".kcitool-partial", {}, false);
    if (! staging.createDirectory())
    {
        problem = "cannot create a folder in '" + parent.getFullPathName().toStdString() + "'";
        staging = juce::File();
        return false;
    }
    return true;
}

bool OutputFolder::commit (std::string& problem)
{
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
