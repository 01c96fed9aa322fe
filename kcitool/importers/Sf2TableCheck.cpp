#include "Sf2TableCheck.h"

#include "RiffTree.h"

#include <vector>

namespace
{
/** A "pdta" table: its chunk and the number of records it holds. */
struct Table
{
    int chunk = -1;
    size_t count = 0;
};

constexpr int kInstrumentGenerator = 41;
constexpr int kSampleIdGenerator = 53;
/** Above every rate a sampler plays; zero means the header is damaged. */
constexpr uint32_t kMaxSampleRate = 384000;

bool table (const RiffTree& tree, int pdta, const char* id, size_t recordSize, size_t minimum, Table& result,
            std::string& problem)
{
    result.chunk = tree.find (pdta, id);
    if (result.chunk < 0)
    {
        problem = "is damaged: its '" + std::string (id) + "' table is missing";
        return false;
    }
    const size_t bytes = tree.chunks[(size_t) result.chunk].size;
    result.count = bytes / recordSize;
    if (bytes % recordSize != 0 || result.count < minimum)
    {
        problem = "is damaged: its '" + std::string (id) + "' table is " + std::to_string (bytes) + " bytes, not whole "
                  + std::to_string (recordSize) + "-byte records";
        return false;
    }
    return true;
}

/** Checks that the index at `field` of each record runs up without passing `limit`. */
bool indexes (const RiffTree& tree, const Table& records, size_t recordSize, size_t field, size_t limit,
              const std::string& what, std::string& problem)
{
    const uint8_t* data = tree.data (records.chunk);
    size_t previous = 0;
    for (size_t i = 0; i < records.count; ++i)
    {
        const size_t index = RiffTree::u16 (data + i * recordSize + field);
        if (index < previous || index > limit)
        {
            problem = "is damaged: " + what + " index " + std::to_string (index) + " of record " + std::to_string (i)
                      + " is out of range (" + std::to_string (limit + 1) + " records)";
            return false;
        }
        previous = index;
    }
    return true;
}

/** Checks that every generator `oper` in `gens` points below `limit`. */
bool references (const RiffTree& tree, const Table& gens, int oper, size_t limit, const std::string& what,
                 std::string& problem)
{
    const uint8_t* data = tree.data (gens.chunk);
    for (size_t i = 0; i < gens.count; ++i)
        if (RiffTree::u16 (data + i * 4) == oper && RiffTree::u16 (data + i * 4 + 2) >= limit)
        {
            problem = "is damaged: a zone names " + what + " " + std::to_string (RiffTree::u16 (data + i * 4 + 2))
                      + " of " + std::to_string (limit);
            return false;
        }
    return true;
}

bool samples (const RiffTree& tree, const Table& shdr, size_t frames, std::string& problem)
{
    const uint8_t* data = tree.data (shdr.chunk);
    for (size_t i = 0; i + 1 < shdr.count; ++i)
    {
        const uint8_t* record = data + i * 46;
        const uint32_t start = RiffTree::u32 (record + 20), end = RiffTree::u32 (record + 24);
        const uint32_t loopStart = RiffTree::u32 (record + 28), loopEnd = RiffTree::u32 (record + 32);
        const uint32_t rate = RiffTree::u32 (record + 36);
        const uint16_t link = RiffTree::u16 (record + 42), type = RiffTree::u16 (record + 44);
        const std::string which = "sample " + std::to_string (i);
        if (start > end || end > frames || loopStart > frames || loopEnd > frames)
        {
            problem = "is damaged: " + which + " lies outside the sample data (" + std::to_string (start) + " to "
                      + std::to_string (end) + ", loop " + std::to_string (loopStart) + " to "
                      + std::to_string (loopEnd) + ", of " + std::to_string (frames) + " frames)";
            return false;
        }
        if (rate == 0 || rate > kMaxSampleRate)
        {
            problem = "is damaged: " + which + " has a sample rate of " + std::to_string (rate);
            return false;
        }
        const int kind = type & 0x7fff;
        if (kind != 1 && kind != 2 && kind != 4 && kind != 8)
        {
            problem = "is damaged: " + which + " has an unknown sample type " + std::to_string (type);
            return false;
        }
        if ((kind == 2 || kind == 4) && (size_t) link + 1 >= shdr.count)
        {
            problem = "is damaged: " + which + " is linked to sample " + std::to_string (link) + " of "
                      + std::to_string (shdr.count - 1);
            return false;
        }
    }
    // libgig checks the terminal record too.
    const uint8_t* last = data + (shdr.count - 1) * 46;
    if (RiffTree::u32 (last + 20) > RiffTree::u32 (last + 24) || RiffTree::u32 (last + 24) > frames)
    {
        problem = "is damaged: the sample table's last record lies outside the sample data";
        return false;
    }
    return true;
}
} // namespace

bool Sf2TableCheck::check (const RiffTree& tree, std::string& problem)
{
    const int info = tree.find (0, "LIST", "INFO");
    const int version = info < 0 ? -1 : tree.find (info, "ifil");
    if (version < 0 || tree.chunks[(size_t) version].size < 4)
    {
        problem = "is damaged: it has no SoundFont version ('ifil')";
        return false;
    }
    if (RiffTree::u16 (tree.data (version)) != 2)
    {
        problem = "is a SoundFont of version " + std::to_string (RiffTree::u16 (tree.data (version))) + ", not 2";
        return false;
    }
    const int sdta = tree.find (0, "LIST", "sdta");
    const int smpl = sdta < 0 ? -1 : tree.find (sdta, "smpl");
    const int pdta = tree.find (0, "LIST", "pdta");
    if (smpl < 0 || pdta < 0)
    {
        problem = std::string ("is damaged: it has no ") + (smpl < 0 ? "sample data ('smpl')" : "preset tables ('pdta')");
        return false;
    }

    Table phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;
    if (! table (tree, pdta, "phdr", 38, 2, phdr, problem) || ! table (tree, pdta, "pbag", 4, 1, pbag, problem)
        || ! table (tree, pdta, "pmod", 10, 0, pmod, problem) || ! table (tree, pdta, "pgen", 4, 1, pgen, problem)
        || ! table (tree, pdta, "inst", 22, 2, inst, problem) || ! table (tree, pdta, "ibag", 4, 1, ibag, problem)
        || ! table (tree, pdta, "imod", 10, 1, imod, problem) || ! table (tree, pdta, "igen", 4, 1, igen, problem)
        || ! table (tree, pdta, "shdr", 46, 1, shdr, problem))
        return false;

    // Each record's first index runs up to the next record's, the last one's to the table's end.
    return indexes (tree, phdr, 38, 24, pbag.count - 1, "preset bag", problem)
           && indexes (tree, pbag, 4, 0, pgen.count - 1, "preset generator", problem)
           && indexes (tree, pbag, 4, 2, pmod.count, "preset modulator", problem)
           && indexes (tree, inst, 22, 20, ibag.count - 1, "instrument bag", problem)
           && indexes (tree, ibag, 4, 0, igen.count - 1, "instrument generator", problem)
           && indexes (tree, ibag, 4, 2, imod.count - 1, "instrument modulator", problem)
           // libgig follows either reference in either list.
           && references (tree, pgen, kInstrumentGenerator, inst.count - 1, "instrument", problem)
           && references (tree, igen, kInstrumentGenerator, inst.count - 1, "instrument", problem)
           && references (tree, igen, kSampleIdGenerator, shdr.count - 1, "sample", problem)
           && references (tree, pgen, kSampleIdGenerator, shdr.count - 1, "sample", problem)
           && samples (tree, shdr, tree.chunks[(size_t) smpl].size / 2, problem);
}
