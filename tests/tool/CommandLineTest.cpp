// The tool's command line as a user types it: both forms of an option's value, the version,
// the help, and the words for a line that is wrong.
#include "ToolTestSupport.h"

namespace
{
struct LineCase
{
    std::vector<std::string> args;
    int status;
    std::string inOut; // a part of what goes to stdout; empty: nothing asked of it
    std::string inErr; // a part of what goes to stderr; empty: stderr stays empty
};
} // namespace

class CommandLineTest : public ToolTest
{
protected:
    void SetUp() override { writeWav ("kit/Kick_01.wav", 0.5f, 600); }
};

TEST_F (CommandLineTest, EachLineGetsItsAnswer)
{
    const LineCase cases[] = {
        {{"--help"}, 0, "pack DIR [-o FILE] [--force] [--rate R]", ""},
        {{"pack", "--help"}, 0, "--dry-run", ""},
        {{"render", "-h"}, 0, "--articulation N", ""},
        // --quiet silences progress, not what the tool tells of the rate.
        {{"pack", "kit", "--rate=22050", "-o=eq.kci", "--quiet"}, 0, "", "converted to 22050 Hz"},
        {{"--quiet", "pack", "kit", "--output=long.kci", "--preset=Short"}, 0, "", "at 44100 Hz"},
        {{"pack", "kit", "-o", "x.kci", "--frob"}, 2, "", "kcitool: 'pack' does not take --frob\n"},
        {{"pack", "kit", "--frob=1", "-o", "x.kci"}, 2, "", "'pack' does not take --frob"},
        {{"info", "a.kci", "b.kci"}, 2, "", "'info' takes 1 argument, 2 given"},
        {{"pack", "kit", "-o", "x.kci", "--rate"}, 2, "", "option --rate needs a value"},
        {{"pack", "kit", "-o", "--force"}, 2, "", "option -o needs a value"},
        {{"pack", "kit", "--rate="}, 2, "", "option --rate needs a value"},
        {{"pack", "kit", "-o="}, 2, "", "option -o needs a value"},
        {{"pack"}, 2, "", "'pack' needs DIR"},
        {{"convert", "a.kci", "-o", "b.kci"}, 2, "", "'convert' needs --rate R"},
        {{"render", "a.kci", "--midi", "m.mid"}, 2, "", "'render' needs -o OUT.wav"},
        {{"pack", "kit", "-o", "x.kci", "--rate", "fast"}, 2, "", "'fast' is not a sample rate"},
        // Every command takes the rates an instrument can hold, and only those, on the command line.
        {{"pack", "kit", "-o", "x.kci", "--rate", "100"}, 2, "", "'100' is not a sample rate (a whole number of Hz, 1000 to 768000 Hz)"},
        {{"convert", "a.kci", "--rate", "999", "-o", "b.kci"}, 2, "", "1000 to 768000 Hz"},
        {{"import", "kit.sfz", "-o", "x.kci", "--rate", "768001"}, 2, "", "1000 to 768000 Hz"},
        {{"render", "a.kci", "--midi", "m.mid", "-o", "r.wav", "--rate", "500"}, 2, "", "1000 to 768000 Hz"},
        {{"pack", "kit", "-o", "high.kci", "--rate", "500000", "--quiet"}, 0, "", "converted to 500000 Hz"},
        {{"frobnicate", "kit"}, 2, "", "unknown command 'frobnicate'"},
        {{}, 2, "", "usage: kcitool"},
        // A negative number is a value, not an option: the line is right, the MIDI file missing.
        {{"render", "a.kci", "--midi", "m.mid", "-o", "r.wav", "--articulation", "-1"}, 1, "", "cannot read 'm.mid'"},
        {{"render", "a.kci", "--midi=m.mid", "-o", "r.wav", "--articulation=-1"}, 1, "", "cannot read 'm.mid'"},
    };
    for (const auto& c : cases)
    {
        std::string joined;
        for (const auto& a : c.args)
            joined += a + " ";
        SCOPED_TRACE (joined);
        EXPECT_EQ (run (c.args), c.status) << err;
        if (!c.inOut.empty())
        {
            EXPECT_NE (out.find (c.inOut), std::string::npos) << out;
        }
        if (c.inErr.empty())
        {
            EXPECT_TRUE (err.empty()) << err;
        }
        else
        {
            EXPECT_NE (err.find (c.inErr), std::string::npos) << err;
        }
    }

    // The `=` forms reached the command: the rate asked for, and the file named without the `=`.
    CInstrument equals (0);
    load (path ("eq.kci"), equals);
    EXPECT_EQ (equals.wavePool.ReplyWaveData (0)->sampleRate, 22050u);
    EXPECT_TRUE (temp.file ("long.kci").existsAsFile());
    EXPECT_FALSE (temp.file ("x.kci").exists());
}

TEST_F (CommandLineTest, VersionIsTheProjectsVersion)
{
    EXPECT_EQ (run ({"--version"}), 0);
    EXPECT_EQ (out, std::string ("kcitool ") + KORV_PROJECT_VERSION + "\n");
    EXPECT_TRUE (err.empty()) << err;
}
