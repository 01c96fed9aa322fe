#include "RiffTree.h"

namespace
{
/** Lists nest a few levels in every bank format; deeper is a damaged or hostile file. */
constexpr int kMaxDepth = 16;

bool isList (uint32_t id)
{
    return id == RiffTree::fourcc ("RIFF") || id == RiffTree::fourcc ("LIST");
}
} // namespace

uint32_t RiffTree::fourcc (const char* id)
{
    return u32 (reinterpret_cast<const uint8_t*> (id));
}

std::string RiffTree::name (uint32_t id)
{
    std::string text;
    for (int i = 0; i < 4; ++i)
    {
        const char c = (char) ((id >> (8 * i)) & 0xff);
        text += (c >= 32 && c < 127) ? c : '?';
    }
    return text;
}

bool RiffTree::parse (const uint8_t* data, size_t size, std::string& problem)
{
    chunks.clear();
    bytes = data;
    if (size < 12 || u32 (data) != fourcc ("RIFF"))
    {
        problem = "is not a RIFF file";
        return false;
    }
    // libgig reads a file of 4 GB or more with 64-bit chunk sizes, which RIFF banks do not have.
    if ((uint64_t) size >= (uint64_t { 1 } << 32))
    {
        problem = "is too big for a RIFF file (4 GB or more)";
        return false;
    }
    const size_t declared = u32 (data + 4);
    if (declared < 4 || declared > size - 8)
    {
        problem = "is damaged: the RIFF chunk's size (" + std::to_string (declared) + ") reaches past the end of the file ("
                  + std::to_string (size) + " bytes)";
        return false;
    }
    chunks.push_back ({ fourcc ("RIFF"), u32 (data + 8), 12, declared - 4, -1, 0, 0 });

    // Lists still to read, with their depth: each one's children are checked against it.
    std::vector<std::pair<int, int>> pending { { 0, 1 } };
    while (! pending.empty())
    {
        const auto [list, depth] = pending.back();
        pending.pop_back();
        const size_t end = chunks[(size_t) list].offset + chunks[(size_t) list].size;
        size_t at = chunks[(size_t) list].offset;
        chunks[(size_t) list].firstChild = chunks.size();
        while (at < end)
        {
            if (end - at < 8)
            {
                problem = "is damaged: a chunk header in '" + name (chunks[(size_t) list].listType) + "' is cut short";
                return false;
            }
            const uint32_t id = u32 (data + at);
            const size_t chunkSize = u32 (data + at + 4);
            if (chunkSize > end - at - 8)
            {
                problem = "is damaged: chunk '" + name (id) + "' at byte " + std::to_string (at) + " is "
                          + std::to_string (chunkSize) + " bytes long, past the end of its list";
                return false;
            }
            Chunk chunk { id, 0, at + 8, chunkSize, list, 0, 0 };
            if (isList (id))
            {
                if (chunkSize < 4)
                {
                    problem = "is damaged: list at byte " + std::to_string (at) + " has no type";
                    return false;
                }
                if (depth >= kMaxDepth)
                {
                    problem = "is damaged: its lists nest too deep";
                    return false;
                }
                chunk.listType = u32 (data + at + 8);
                chunk.offset += 4;
                chunk.size -= 4;
            }
            chunks.push_back (chunk);
            ++chunks[(size_t) list].childCount;
            if (isList (id))
                pending.push_back ({ (int) chunks.size() - 1, depth + 1 });
            // A chunk of odd size is followed by a pad byte (which the list's end may leave out).
            at += 8 + chunkSize + (chunkSize & 1);
        }
    }
    return true;
}

int RiffTree::find (int parent, const char* id, const char* listType) const
{
    const uint32_t wanted = fourcc (id);
    const uint32_t type = listType != nullptr ? fourcc (listType) : 0;
    for (const int i : children (parent))
        if (chunks[(size_t) i].id == wanted && (listType == nullptr || chunks[(size_t) i].listType == type))
            return i;
    return -1;
}

std::vector<int> RiffTree::children (int parent) const
{
    std::vector<int> found;
    if (parent < 0 || (size_t) parent >= chunks.size())
        return found;
    const auto& list = chunks[(size_t) parent];
    for (size_t i = 0; i < list.childCount; ++i)
        found.push_back ((int) (list.firstChild + i));
    return found;
}
