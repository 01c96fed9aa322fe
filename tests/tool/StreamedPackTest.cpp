// `pack` streams its samples to the file; the in-memory build (InstrumentBuilder into a pool,
// then CInstrument::ConvertInstrument) is the reference it must equal byte for byte, and the
// dry run must print what the in-memory build printed.
#include "FolderMapper.h"
#include "InstrumentBuilder.h"
#include "MappingFile.h"
#include "MappingPrinter.h"
#include "PresetChoice.h"
#include "ToolOutput.h"
#include "ToolTestSupport.h"

#include <sstream>

namespace
{
/** Noise under a decay, different for every seed and channel: blocks of many widths. */
TestAudioFiles::Generator noise (uint32_t seed, float amplitude)
{
    return [seed, amplitude] (int frame, int channel)
    {
        uint32_t x = seed * 2654435761u ^ (uint32_t)(frame * 2 + channel) * 2246822519u;
        x ^= x >> 15;
        x *= 2654435769u;
        x ^= x >> 13;
        const float unit = (float)(x & 0xffffff) / 8388608.0f - 1.0f;
        return amplitude * unit / (1.0f + (float)frame / 4000.0f);
    };
}

struct Reference
{
    bool built = false;
    std::string problem;
    std::string printed; // the mapping as the dry run printed it
};

/** The in-memory pack of `folder` at `rate` to `output` (nothing written when `output` is empty). */
Reference inMemoryPack (const std::string& folder, uint32_t rate, const std::string& output)
{
    Reference reference;
    CSampleMapping mapping;
    const auto mappingFile = juce::File (folder).getChildFile (MappingFile::kFileName);
    if (mappingFile.existsAsFile()
            ? !MappingFile::read (mappingFile.getFullPathName().toStdString(), mapping, reference.problem)
            : !FolderMapper::map (folder, mapping, reference.problem))
        return reference;
    CReleaseValues release;
    if (!PresetChoice::resolve ("", release, reference.problem))
        return reference;
    std::ostringstream out, err;
    ToolOutput quiet (out, err, false);
    quiet.quiet = true;
    CInstrument instrument (rate);
    if (!InstrumentBuilder::build (mapping, release, instrument, quiet, reference.problem))
        return reference;
    std::ostringstream printed;
    MappingPrinter::print (mapping, printed);
    reference.printed = printed.str();
    reference.built = output.empty() || instrument.ConvertInstrument (output.c_str());
    return reference;
}

/** The rate a ".kci" file's samples are stored at (its sample rate record), 0 when too short. */
uint32_t storedRate (const juce::MemoryBlock& bytes)
{
    constexpr size_t kRateValue = 64 + 12 + 12 + 8 + 8; // header, version, vendor, start, tag and length
    if (bytes.getSize() < kRateValue + 4)
        return 0;
    const auto* b = static_cast<const unsigned char*> (bytes.getData()) + kRateValue;
    return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}

class StreamedPackTest : public ToolTest
{
public:
    void writeNoise (const std::string& relative, uint32_t seed, float amplitude, int frames, double rate, int channels,
                     int bits)
    {
        const auto file = temp.file (relative);
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (TestAudioFiles::write (file, "wav", rate, channels, bits, frames, noise (seed, amplitude)));
    }

    /** Articulations by marker (Kick, and Hat from top-level files) and by level (Tom), mono and
        stereo, 16 and 24 bits, samples shorter and longer than the level's half second, and one
        at 48000 Hz among samples at 44100 Hz. */
    void writeKit (const std::string& folder)
    {
        writeNoise (folder + "/Kick/Kick_v1_rr1.wav", 1, 0.3f, 30000, 44100.0, 2, 24);
        writeNoise (folder + "/Kick/Kick_v1_rr2.wav", 2, 0.25f, 9000, 44100.0, 1, 24);
        writeNoise (folder + "/Kick/Kick_v2_01.wav", 3, 0.9f, 26000, 44100.0, 2, 16);
        writeNoise (folder + "/Tom/a.wav", 4, 0.9f, 24000, 44100.0, 2, 24);
        writeNoise (folder + "/Tom/b.wav", 5, 0.1f, 8000, 44100.0, 1, 24);
        writeNoise (folder + "/Tom/c.wav", 6, 0.5f, 40000, 48000.0, 2, 24);
        writeNoise (folder + "/Hat_pp.wav", 7, 0.2f, 5000, 44100.0, 1, 16);
        writeNoise (folder + "/Hat_ff.wav", 8, 0.8f, 23000, 44100.0, 2, 24);
    }

    /** A mapping file: a listed sample no cell uses, a sample in two cells under two names (the
        last one counts), an empty cell before a filled one, a cell without a name. */
    void writeMappedKit (const std::string& folder)
    {
        writeNoise (folder + "/one.wav", 11, 0.6f, 25000, 44100.0, 2, 24);
        writeNoise (folder + "/two.wav", 12, 0.3f, 7000, 44100.0, 1, 24);
        writeNoise (folder + "/unused.wav", 13, 0.3f, 3000, 44100.0, 1, 16);
        writeNoise (folder + "/fast.wav", 14, 0.7f, 30000, 96000.0, 2, 24);
        CSampleMapping mapping;
        mapping.sampleRate = 44100;
        mapping.samples = {{"two.wav", "second"}, {"unused.wav", "spare"}};
        MappedArticulation articulation;
        articulation.name = "Mapped";
        MappedLayer soft, loud;
        soft.velocity = 0;
        soft.cells = {{"two.wav", "two"}, {"", ""}, {"one.wav", "first"}};
        loud.velocity = 80;
        loud.cells = {{"fast.wav", ""}, {"one.wav", "first again"}};
        articulation.layers = {soft, loud};
        mapping.articulations = {articulation};
        std::string problem;
        ASSERT_TRUE (MappingFile::write (mapping, path (folder + "/" + MappingFile::kFileName), problem)) << problem;
    }
};
} // namespace

TEST_F (StreamedPackTest, WritesTheFileTheInMemoryBuildWritesAndDryRunPrintsTheSame)
{
    writeKit ("kit");
    writeMappedKit ("mapped");
    struct Case
    {
        const char* folder;
        std::vector<std::string> extra;
    };
    const Case cases[] = {
        {"kit", {}},                  // the rule's rate: the 48000 Hz sample converted
        {"kit", {"--rate", "32000"}}, // every sample converted
        {"mapped", {}},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> args = {"pack", c.folder, "-o", "streamed.kci", "--force", "--quiet"};
        args.insert (args.end(), c.extra.begin(), c.extra.end());
        SCOPED_TRACE (std::string (c.folder) + (c.extra.empty() ? "" : " " + c.extra[1]));
        ASSERT_EQ (run (args), 0) << err;

        juce::MemoryBlock streamed, reference;
        ASSERT_TRUE (temp.file ("streamed.kci").loadFileAsData (streamed));
        const uint32_t rate = storedRate (streamed);
        ASSERT_NE (rate, 0u);
        const auto built = inMemoryPack (path (c.folder), rate, path ("reference.kci"));
        ASSERT_TRUE (built.built) << built.problem;
        ASSERT_TRUE (temp.file ("reference.kci").loadFileAsData (reference));
        ASSERT_EQ (streamed.getSize(), reference.getSize());
        const auto* a = static_cast<const unsigned char*> (streamed.getData());
        const auto* b = static_cast<const unsigned char*> (reference.getData());
        const auto differ = std::mismatch (a, a + streamed.getSize(), b);
        EXPECT_EQ (differ.first, a + streamed.getSize()) << "first difference at byte " << (differ.first - a);

        args[4] = "--dry-run";
        args[3] = "unwritten.kci";
        ASSERT_EQ (run (args), 0) << err;
        EXPECT_EQ (out, built.printed);
        EXPECT_FALSE (temp.file ("unwritten.kci").exists());
    }
}

TEST_F (StreamedPackTest, AnUnreadableSampleMidFolderIsToldAsBeforeAndKeepsTheOldFile)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> damage;
    };
    const Case cases[] = {
        {"text named .wav", [] (const juce::File& f) { f.replaceWithText ("RIFF, but not really"); }},
        {"no frames", [] (const juce::File& f)
         { ASSERT_TRUE (TestAudioFiles::write (f, "wav", 44100.0, 1, 16, 0, noise (1, 0.5f))); }},
        {"three channels", [] (const juce::File& f)
         { ASSERT_TRUE (TestAudioFiles::write (f, "wav", 44100.0, 3, 16, 500, noise (1, 0.5f))); }},
    };
    writeKit ("kit");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.damage (temp.file ("kit/Tom/b.wav"));
        temp.file ("out.kci").replaceWithText ("the previous instrument");
        const auto before = listing();

        const auto reference = inMemoryPack (path ("kit"), 44100, "");
        ASSERT_FALSE (reference.built);
        ASSERT_NE (reference.problem.find ("b.wav"), std::string::npos) << reference.problem;
        const std::vector<std::string> pack = {"pack", path ("kit"), "-o", "out.kci", "--force", "--quiet"};
        const std::vector<std::string> dryRun = {"pack", path ("kit"), "--dry-run", "--quiet"};
        for (const auto& args : {pack, dryRun})
        {
            SCOPED_TRACE (args[2]);
            EXPECT_EQ (run (args), 1);
            // After the note of the rate, the error is the in-memory build's.
            const std::string expected = "kcitool: " + reference.problem + "\n";
            ASSERT_GE (err.size(), expected.size()) << err;
            EXPECT_EQ (err.substr (err.size() - expected.size()), expected);
            EXPECT_TRUE (out.empty()) << out;
            EXPECT_EQ (listing(), before);
            EXPECT_EQ (temp.file ("out.kci").loadFileAsString(), "the previous instrument");
        }
    }
}
