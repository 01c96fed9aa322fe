/*
 * Checks that pack refuses a hand-damaged mapping XML and that the whole one packs. Each damaged
 * case returns exit code 1, names what is wrong on err and leaves no kit.kci. Both samples are
 * written once, and each case writes its text over out/kcitool-mapping.xml, so the mapping text is
 * the only thing that changes between runs.
 */
#include "ToolTestSupport.h"

namespace
{
const std::string kMapping = R"(<?xml version="1.0" encoding="UTF-8"?>
<kcitool-mapping rate="44100">
  <articulation name="Kick" minRelease="0.3" maxRelease="1">
    <layer velocity="0" minVolume="0" maxVolume="1" minRelease="0.3" maxRelease="0.5">
      <cell file="kick.wav" name="kick"/>
    </layer>
  </articulation>
  <articulation name="Snare" minRelease="0.3" maxRelease="1">
    <layer velocity="0" minVolume="0" maxVolume="1" minRelease="0.3" maxRelease="0.5">
      <cell file="snare.wav" name="snare"/>
    </layer>
  </articulation>
</kcitool-mapping>
)";

// Replaces only the first occurrence of `from`, which must be in `text`. For velocity="0" that is
// the Kick layer's attribute, and the Snare layer keeps its number.
std::string replaced (std::string text, const std::string& from, const std::string& to)
{
    text.replace (text.find (from), from.size(), to);
    return text;
}
} // namespace

TEST_F (ToolTest, PackRefusesADamagedMappingNamingWhatIsWrong)
{
    // A mapping is edited by hand and copied about: one cut short or with a word where a number
    // belongs must not give an instrument with less in it, or other values, without a word.
    writeWav ("out/kick.wav", 0.5f);
    writeWav ("out/snare.wav", 0.4f);
    struct Case
    {
        const char* what;
        std::string text;
        std::vector<std::string> said;
    };
    // The first cut ends four characters into the first closing articulation tag, leaving "</ar".
    // The second ends just before the Snare articulation, so Kick is whole but the root element
    // never closes.
    const Case cases[] = {
        { "cut inside a closing tag", kMapping.substr (0, kMapping.find ("</articulation>") + 4), { "damaged" } },
        { "cut after an element", kMapping.substr (0, kMapping.find ("<articulation name=\"Snare\"")), { "damaged" } },
        { "a volume that is a word", replaced (kMapping, "maxVolume=\"1\"", "maxVolume=\"loud\""), { "maxVolume", "loud" } },
        { "a velocity that is a word", replaced (kMapping, "velocity=\"0\"", "velocity=\"soft\""), { "velocity", "soft" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Deleted before each run so that the exists check below sees only what this case's pack
        // left behind.
        temp.file ("kit.kci").deleteFile();
        ASSERT_TRUE (temp.file ("out/kcitool-mapping.xml").replaceWithText (c.text));
        EXPECT_EQ (run ({ "pack", "out", "-o", "kit.kci" }), 1) << err;
        for (const auto& part : c.said)
            EXPECT_NE (err.find (part), std::string::npos) << err;
        EXPECT_FALSE (temp.file ("kit.kci").exists());
    }
    // The whole mapping packs.
    ASSERT_TRUE (temp.file ("out/kcitool-mapping.xml").replaceWithText (kMapping));
    ASSERT_EQ (run ({ "pack", "out", "-o", "kit.kci", "--quiet" }), 0) << err;
    CInstrument instrument (0);
    load (path ("kit.kci"), instrument);
    EXPECT_EQ (instrument.articulations.size(), 2u);
}
