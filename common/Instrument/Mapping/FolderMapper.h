#pragma once

#include "SampleMapping.h"

#include <string>

/**
    Maps a folder of samples to articulations, layers and cells as a user would by hand: each
    subfolder is an articulation (files at the top level are grouped by the stem of their
    names), layer markers order the layers, round-robin markers and trailing numbers order the
    cells of a layer. Where no file of an articulation carries a layer marker, the files that
    share a stem form one layer, and the layers are put in order of their level when read.
*/
class FolderMapper
{
public:
    /** Audio files the tool reads, by extension. */
    static bool isAudioFile (const std::string& fileName);

    /** False with `problem` set when the folder cannot be listed or holds no audio file. */
    static bool map (const std::string& folder, CSampleMapping& mapping, std::string& problem);

    /** Maps every audio file under `folder`, subfolders included, as the layers and cells of
        one articulation named after the folder, as a subfolder of `map` is mapped. False with
        `problem` set as for `map`. */
    static bool mapAsOneArticulation (const std::string& folder, MappedArticulation& articulation,
                                      std::string& problem);
};
