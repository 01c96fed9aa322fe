#include "Sf2ZoneValues.h"

#include "RiffTree.h"

#include <algorithm>
#include <cstdint>

namespace
{
/** `generator` in the zones of every header in `headers` (records of `headerSize`, bag index at
    `bagField`), whose bags name `target` to be a zone of their own. */
std::vector<std::vector<int>> zones (const RiffTree& tree, int pdta, const char* headers, size_t headerSize,
                                     size_t bagField, const char* bags, const char* gens, int target, int generator)
{
    std::vector<std::vector<int>> result;
    const int h = tree.find (pdta, headers), b = tree.find (pdta, bags), g = tree.find (pdta, gens);
    if (h < 0 || b < 0 || g < 0)
        return result;
    const size_t headerCount = tree.chunks[(size_t) h].size / headerSize;
    const size_t bagCount = tree.chunks[(size_t) b].size / 4, genCount = tree.chunks[(size_t) g].size / 4;
    const uint8_t* headerData = tree.data (h);
    const uint8_t* bagData = tree.data (b);
    const uint8_t* genData = tree.data (g);
    for (size_t i = 0; i + 1 < headerCount; ++i)
    {
        result.emplace_back();
        const size_t first = RiffTree::u16 (headerData + i * headerSize + bagField);
        const size_t last = RiffTree::u16 (headerData + (i + 1) * headerSize + bagField);
        int global = 0;
        for (size_t bag = first; bag < last && bag + 1 < bagCount; ++bag)
        {
            bool named = false;
            int amount = global;
            const size_t genEnd = std::min<size_t> (RiffTree::u16 (bagData + (bag + 1) * 4), genCount);
            for (size_t gen = RiffTree::u16 (bagData + bag * 4); gen < genEnd; ++gen)
            {
                const int oper = RiffTree::u16 (genData + gen * 4);
                named = named || oper == target;
                if (oper == generator)
                    amount = (int16_t) RiffTree::u16 (genData + gen * 4 + 2);
            }
            if (named)
                result.back().push_back (amount);
            else if (bag == first && last - first > 1)
                global = amount;
        }
    }
    return result;
}
} // namespace

Sf2ZoneValues::Sf2ZoneValues (const RiffTree& tree, int generator)
{
    const int pdta = tree.find (0, "LIST", "pdta");
    presets = zones (tree, pdta, "phdr", 38, 24, "pbag", "pgen", 41, generator);
    instruments = zones (tree, pdta, "inst", 22, 20, "ibag", "igen", 53, generator);
}

int Sf2ZoneValues::at (const std::vector<std::vector<int>>& table, int list, int zone)
{
    if (list < 0 || (size_t) list >= table.size() || zone < 0 || (size_t) zone >= table[(size_t) list].size())
        return 0;
    return table[(size_t) list][(size_t) zone];
}
