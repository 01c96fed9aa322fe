#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/**
    The chunk tree of a RIFF file held in memory: every chunk's id, where its data lies and which
    list holds it. Parsing checks that each chunk lies inside the list that holds it and the list
    inside the file, so that whoever reads a chunk afterwards can trust its offset and size.
*/
class RiffTree
{
public:
    struct Chunk
    {
        uint32_t id = 0;
        uint32_t listType = 0; // the form of a RIFF or LIST chunk, 0 for a plain chunk
        size_t offset = 0;     // of the data (after the header; after the form of a list)
        size_t size = 0;       // of the data
        int parent = -1;
        size_t firstChild = 0, childCount = 0; // a list's children lie together in `chunks`
    };

    /** False with `problem` set when the bytes are no RIFF file or a chunk reaches past its list. */
    bool parse (const uint8_t* data, size_t size, std::string& problem);

    /** The first chunk with `id` directly in `parent` (a list type for "LIST"), or -1. */
    int find (int parent, const char* id, const char* listType = nullptr) const;
    /** Every chunk directly in `parent`, in file order. */
    std::vector<int> children (int parent) const;
    /** The chunk's data as bytes of the parsed file. */
    const uint8_t* data (int chunk) const { return bytes + chunks[(size_t) chunk].offset; }

    static uint32_t fourcc (const char* id);
    static std::string name (uint32_t id);
    static uint16_t u16 (const uint8_t* p) { return (uint16_t) (p[0] | (p[1] << 8)); }
    static uint32_t u32 (const uint8_t* p) { return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24); }

    std::vector<Chunk> chunks; // [0] is the file's RIFF chunk

private:
    const uint8_t* bytes = nullptr;
};
