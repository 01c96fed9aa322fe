#include "FolderMapper.h"

#include "SampleName.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <map>
#include <tuple>

namespace
{
/** A file found in the folder, with what its name says. */
struct FoundFile
{
    std::string path;
    std::string group; // the articulation it belongs to
    SampleName name;
};

/** Key of a layer within an articulation: its marker, or its stem when there is no marker. */
using LayerKey = std::tuple<int, std::string>;

MappedArticulation mapGroup (const std::string& groupName, std::vector<const FoundFile*> files)
{
    MappedArticulation articulation;
    articulation.name = groupName;

    bool anyLayerMarker = false;
    for (const auto* file : files)
        anyLayerMarker = anyLayerMarker || file->name.hasLayer;

    // Files with a layer marker are ordered by it; without any marker, each stem is a layer
    // whose place the level decides. A file without a marker among marked ones goes below them.
    std::map<LayerKey, std::vector<const FoundFile*>> layers;
    for (const auto* file : files)
    {
        const LayerKey key = anyLayerMarker ? LayerKey (file->name.hasLayer ? file->name.layer : -1, {})
                                            : LayerKey (0, file->name.stem);
        layers[key].push_back (file);
    }
    articulation.orderByLevel = ! anyLayerMarker && layers.size() > 1;

    for (auto& [key, members] : layers)
    {
        std::stable_sort (members.begin(), members.end(), [] (const FoundFile* a, const FoundFile* b) {
            if (a->name.hasCell != b->name.hasCell)
                return a->name.hasCell; // numbered cells first
            if (a->name.cell != b->name.cell)
                return a->name.cell < b->name.cell;
            return a->path < b->path;
        });
        MappedLayer layer;
        for (const auto* file : members)
            layer.cells.push_back ({ file->path, {} });
        articulation.layers.push_back (layer);
    }
    return articulation;
}
} // namespace

bool FolderMapper::isAudioFile (const std::string& fileName)
{
    const auto extension = juce::File (juce::String::fromUTF8 (fileName.c_str())).getFileExtension().toLowerCase();
    return extension == ".wav" || extension == ".aif" || extension == ".aiff" || extension == ".flac"
           || extension == ".ogg";
}

namespace
{
/** Every audio file under `folder`, each in its articulation's group; false with `problem` when
    the folder is missing or holds none. */
bool findFiles (const std::string& folderPath, juce::File& folder, std::vector<FoundFile>& found, std::string& problem)
{
    folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (folderPath.c_str()));
    if (! folder.isDirectory())
    {
        problem = "'" + folderPath + (folder.existsAsFile() ? "' is a file, not a folder" : "': no such folder");
        return false;
    }

    // A link to a folder of shared samples is followed; one back up to a folder being listed
    // would find the same files again at every level, as deep as paths go.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles,
                                                            juce::File::FollowSymlinks::noCycles))
    {
        const auto file = entry.getFile();
        if (! FolderMapper::isAudioFile (file.getFileName().toStdString()) || file.getFileName().startsWithChar ('.'))
            continue;
        const auto relativeFolder = file.getParentDirectory().getRelativePathFrom (folder);
        const std::string stem = file.getFileNameWithoutExtension().toStdString();
        FoundFile f { file.getFullPathName().toStdString(), {}, SampleName (stem) };
        // A subfolder is an articulation; a file at the top level belongs to its stem's.
        f.group = file.getParentDirectory() == folder ? f.name.stem
                                                      : relativeFolder.replaceCharacter ('\\', '/').toStdString();
        found.push_back (std::move (f));
    }
    if (found.empty())
    {
        problem = "'" + folderPath + "' holds no audio file (.wav, .aif, .aiff, .flac, .ogg)";
        return false;
    }
    return true;
}
} // namespace

bool FolderMapper::map (const std::string& folderPath, CSampleMapping& mapping, std::string& problem)
{
    juce::File folder;
    std::vector<FoundFile> found;
    if (! findFiles (folderPath, folder, found, problem))
        return false;

    std::map<std::string, std::vector<const FoundFile*>> groups;
    for (const auto& f : found)
        groups[f.group].push_back (&f);

    mapping = CSampleMapping();
    for (auto& [name, files] : groups)
        mapping.articulations.push_back (mapGroup (name, files));
    return true;
}

bool FolderMapper::mapAsOneArticulation (const std::string& folderPath, MappedArticulation& articulation,
                                         std::string& problem)
{
    juce::File folder;
    std::vector<FoundFile> found;
    if (! findFiles (folderPath, folder, found, problem))
        return false;

    std::vector<const FoundFile*> files;
    for (const auto& f : found)
        files.push_back (&f);
    articulation = mapGroup (folder.getFileName().toStdString(), files);
    return true;
}
