#include "DlsReleaseTimes.h"

#include "RiffTree.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr uint16_t kSourceNone = 0x0000, kDestinationReleaseTime = 0x0209;
/** Source, control, destination and transform (16 bits each), then the scale (32 bits). */
constexpr size_t kBlockSize = 12;

std::vector<int> listsOf (const RiffTree& tree, int parent, const char* type)
{
    std::vector<int> lists;
    for (const int child : parent < 0 ? std::vector<int>() : tree.children (parent))
        if (tree.chunks[(size_t) child].listType == RiffTree::fourcc (type))
            lists.push_back (child);
    return lists;
}

/** False when `owner` (an instrument or region list) has no articulation; else true with
    `seconds` the release it names, the last such connection, or the default. */
bool articulation (const RiffTree& tree, int owner, double& seconds)
{
    // A file may hold both levels for players of either; the level-2 one is the full one.
    int list = tree.find (owner, "LIST", "lar2");
    if (list < 0)
        list = tree.find (owner, "LIST", "lart");
    bool found = false;
    for (const int chunk : list < 0 ? std::vector<int>() : tree.children (list))
    {
        const uint32_t id = tree.chunks[(size_t) chunk].id;
        if (id != RiffTree::fourcc ("art1") && id != RiffTree::fourcc ("art2"))
            continue;
        if (! found)
            seconds = DlsReleaseTimes::kDefaultSeconds;
        found = true;
        // DlsTableCheck refused a table larger than its chunk; the blocks are still only read
        // as far as the chunk holds them.
        const size_t size = tree.chunks[(size_t) chunk].size;
        const uint8_t* data = tree.data (chunk);
        if (size < 8)
            continue;
        const size_t header = RiffTree::u32 (data);
        if (header < 8 || header > size)
            continue;
        const size_t count = std::min<size_t> (RiffTree::u32 (data + 4), (size - header) / kBlockSize);
        for (size_t i = 0; i < count; ++i)
        {
            const uint8_t* block = data + header + i * kBlockSize;
            if (RiffTree::u16 (block) == kSourceNone && RiffTree::u16 (block + 2) == kSourceNone
                && RiffTree::u16 (block + 4) == kDestinationReleaseTime)
                seconds = DlsReleaseTimes::seconds ((int32_t) RiffTree::u32 (block + 8));
        }
    }
    return found;
}
} // namespace

DlsReleaseTimes::DlsReleaseTimes (const RiffTree& tree)
{
    for (const int list : listsOf (tree, tree.find (0, "LIST", "lins"), "ins "))
    {
        Instrument instrument;
        articulation (tree, list, instrument.seconds);
        const int lrgn = tree.find (list, "LIST", "lrgn");
        // libgig lists an instrument's level-2 regions when it has any, else its level-1 ones.
        std::vector<int> regions = listsOf (tree, lrgn, "rgn2");
        if (regions.empty())
            regions = listsOf (tree, lrgn, "rgn ");
        for (const int region : regions)
        {
            double seconds = instrument.seconds;
            articulation (tree, region, seconds);
            instrument.regions.push_back (seconds);
        }
        instruments.push_back (std::move (instrument));
    }
}

double DlsReleaseTimes::seconds (size_t instrument, size_t region) const
{
    if (instrument >= instruments.size())
        return kDefaultSeconds;
    const auto& regions = instruments[instrument].regions;
    return region < regions.size() ? regions[region] : instruments[instrument].seconds;
}

double DlsReleaseTimes::seconds (int32_t scale)
{
    if (scale == std::numeric_limits<int32_t>::min())
        return 0.0;
    return std::exp2 (scale / 65536.0 / 1200.0);
}
