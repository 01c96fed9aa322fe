#include "DlsTableCheck.h"

#include "RiffTree.h"

namespace
{
/** GIG holds at most 256 dimension regions in a region (eight dimension bits). */
constexpr uint32_t kMaxDimensionRegions = 256;
/** Above every rate a sampler plays; zero means the header is damaged. */
constexpr uint32_t kMaxSampleRate = 384000;

bool fail (std::string& problem, const std::string& what)
{
    problem = "is damaged: " + what;
    return false;
}

size_t size (const RiffTree& tree, int chunk)
{
    return tree.chunks[(size_t) chunk].size;
}

/** A table that starts with its header's size, holds the count of its `recordSize`-byte records
    at `countAt` within the header, and the records after the header. */
bool countedTable (const RiffTree& tree, int chunk, size_t recordSize, const std::string& what, std::string& problem,
                   size_t countAt = 4)
{
    if (chunk < 0)
        return true;
    if (size (tree, chunk) < countAt + 4)
        return fail (problem, what + " is cut short");
    const size_t header = RiffTree::u32 (tree.data (chunk)), count = RiffTree::u32 (tree.data (chunk) + countAt);
    if (header < countAt + 4 || header > size (tree, chunk) || count > (size (tree, chunk) - header) / recordSize)
        return fail (problem, what + " says it holds " + std::to_string (count) + " records, more than its "
                                  + std::to_string (size (tree, chunk)) + " bytes");
    return true;
}

bool waves (const RiffTree& tree, int pool, bool gig, std::string& problem)
{
    for (const int wave : tree.children (pool))
    {
        if (tree.chunks[(size_t) wave].listType != RiffTree::fourcc ("wave"))
            continue;
        const int format = tree.find (wave, "fmt ");
        const int data = tree.find (wave, "data");
        if (format < 0 || data < 0 || size (tree, format) < 16)
            return fail (problem, "a wave has no format or no data");
        const uint8_t* f = tree.data (format);
        if (RiffTree::u16 (f) != 1)
        {
            problem = "holds samples of wave format " + std::to_string (RiffTree::u16 (f))
                      + ", not PCM, which this import does not read";
            return false;
        }
        const uint16_t channels = RiffTree::u16 (f + 2), bits = RiffTree::u16 (f + 14);
        const uint32_t rate = RiffTree::u32 (f + 4);
        if (channels < 1 || channels > 8 || bits < 8 || bits > 32 || bits % 8 != 0 || rate < 1 || rate > kMaxSampleRate)
            return fail (problem, "a wave has " + std::to_string (channels) + " channels of " + std::to_string (bits)
                                      + " bits at " + std::to_string (rate) + " Hz");
        // libgig takes any "ewav" chunk to mean the wave is compressed.
        if (gig && tree.find (wave, "ewav") >= 0)
        {
            problem = "holds compressed samples, which this import does not read";
            return false;
        }
    }
    return true;
}

bool dimensions (const RiffTree& tree, int region, uint32_t poolCount, bool version3, std::string& problem)
{
    const int link = tree.find (region, "3lnk");
    const int program = tree.find (region, "LIST", "3prg");
    if (link < 0 || program < 0)
        return fail (problem, "a GIG region has no dimension table");
    size_t lists = 0;
    for (const int child : tree.children (program))
        lists += tree.chunks[(size_t) child].listType == RiffTree::fourcc ("3ewl") ? 1 : 0;

    const size_t definitions = version3 ? 8 : 5;
    const size_t poolIndexes = 4 + definitions * 8;
    const uint8_t* data = tree.data (link);
    if (size (tree, link) < poolIndexes)
        return fail (problem, "a GIG region's dimension table is cut short");
    const uint32_t count = RiffTree::u32 (data);
    unsigned bits = 0;
    for (size_t d = 0; d < definitions; ++d)
    {
        const uint8_t dimensionBits = data[4 + d * 8 + 1], zones = data[4 + d * 8 + 4];
        bits += dimensionBits;
        if (dimensionBits > 8 || zones > (1u << dimensionBits))
            return fail (problem, "a GIG dimension has " + std::to_string (zones) + " zones in "
                                      + std::to_string (dimensionBits) + " bits");
    }
    if (bits > 8 || count != (1u << bits) || count > kMaxDimensionRegions || count != lists
        || size (tree, link) < poolIndexes + count * 4)
        return fail (problem, "a GIG region names " + std::to_string (count) + " dimension regions for "
                                  + std::to_string (bits) + " dimension bits and holds " + std::to_string (lists));
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t index = RiffTree::u32 (data + poolIndexes + i * 4);
        if (index != 0xffffffff && index >= poolCount)
            return fail (problem, "a GIG dimension region plays wave " + std::to_string (index) + " of "
                                      + std::to_string (poolCount));
    }
    return true;
}

bool regions (const RiffTree& tree, int instrument, uint32_t poolCount, bool gig, bool version3, std::string& problem)
{
    const int header = tree.find (instrument, "insh");
    if (header < 0 || size (tree, header) < 12)
        return fail (problem, "an instrument has no header");
    const int list = tree.find (instrument, "LIST", "lrgn");
    for (const int region : list < 0 ? std::vector<int>() : tree.children (list))
    {
        const uint32_t type = tree.chunks[(size_t) region].listType;
        if (type != RiffTree::fourcc ("rgn ") && type != RiffTree::fourcc ("rgn2"))
            continue;
        const int regionHeader = tree.find (region, "rgnh");
        if (regionHeader < 0 || size (tree, regionHeader) < 12)
            return fail (problem, "a region has no header");
        const int link = tree.find (region, "wlnk");
        if (link >= 0 && (size (tree, link) < 12 || RiffTree::u32 (tree.data (link) + 8) >= poolCount))
            return fail (problem, "a region links to a wave outside the pool table");
        if (gig && ! dimensions (tree, region, poolCount, version3, problem))
            return false;
    }
    return true;
}
} // namespace

bool DlsTableCheck::check (const RiffTree& tree, bool gig, std::string& problem)
{
    const int table = tree.find (0, "ptbl");
    int pool = tree.find (0, "LIST", "wvpl");
    if (pool < 0)
        pool = tree.find (0, "LIST", "dwpl");
    const int instruments = tree.find (0, "LIST", "lins");
    const int collection = tree.find (0, "colh");
    if (table < 0 || pool < 0 || instruments < 0 || collection < 0 || size (tree, collection) < 4)
        return fail (problem, "it has no wave pool, no instrument list or no instrument count ('colh')");
    if (! countedTable (tree, table, 4, "the wave pool table", problem))
        return false;
    const uint32_t poolCount = RiffTree::u32 (tree.data (table) + 4);
    const int version = tree.find (0, "vers");
    const bool version3 = version >= 0 && size (tree, version) >= 4 && RiffTree::u16 (tree.data (version) + 2) == 3;

    if (! waves (tree, pool, gig, problem))
        return false;
    for (const int instrument : tree.children (instruments))
    {
        if (tree.chunks[(size_t) instrument].listType != RiffTree::fourcc ("ins "))
            continue;
        if (! regions (tree, instrument, poolCount, gig, version3, problem))
            return false;
    }
    // Loop and articulation tables sit in waves, regions and instruments alike.
    for (size_t i = 0; i < tree.chunks.size(); ++i)
    {
        const uint32_t id = tree.chunks[i].id;
        if (id == RiffTree::fourcc ("wsmp") && ! countedTable (tree, (int) i, 16, "a loop table", problem, 16))
            return false;
        if ((id == RiffTree::fourcc ("art1") || id == RiffTree::fourcc ("art2"))
            && ! countedTable (tree, (int) i, 12, "an articulation table", problem))
            return false;
    }
    return true;
}
