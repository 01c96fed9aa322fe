// The built plugin, hosted in-process through JUCE's VST3 and LV2 hosting, against
// `kcitool render` of the same MIDI: the same samples whatever blocks the host plays in.
#include "MidiFileEvents.h"
#include "PluginFixture.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
const juce::String kLv2Uri = KORVPLAYER_LV2URI;

/** How long a test waits for the plugin to report a load: generous for a loaded machine. */
constexpr int kDeadlineMs = 30000;

juce::String stateXml (const juce::File& kci, int articulation)
{
    juce::XmlElement xml ("KorvPlayer");
    xml.setAttribute ("file", kci.getFullPathName());
    xml.setAttribute ("articulation", articulation);
    return xml.toString (juce::XmlElement::TextFormat().withoutHeader().singleLine());
}

/** One hosted instance and the plugin's own state inside its host format's wrapping. */
struct Hosted
{
    juce::String format;
    std::unique_ptr<juce::AudioPluginInstance> instance;

    /** The plugin's own state bytes, as the format's host carries them. */
    juce::String pluginState()
    {
        juce::MemoryBlock block;
        instance->getStateInformation (block);
        juce::MemoryBlock inner;
        if (format == "VST3")
        {
            const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int)block.getSize());
            if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
                return {};
            inner.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText().trim());
        }
        else
        {
            const auto literal = stateLiteral (block.toString());
            inner.fromBase64Encoding (block.toString().substring (literal.getStart(), literal.getEnd()));
        }
        // The VST3 wrapper appends data of its own after the plugin's.
        const std::string raw (static_cast<const char*> (inner.getData()), inner.getSize());
        const auto end = raw.find ("/>");
        return end == std::string::npos ? juce::String() : juce::String::fromUTF8 (raw.data(), (int)end + 2);
    }

    void setPluginState (const juce::String& xml)
    {
        const juce::MemoryBlock bytes (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
        juce::MemoryBlock block;
        if (format == "VST3")
        {
            juce::XmlElement state ("VST3PluginState");
            state.createNewChildElement ("IComponent")->addTextElement (bytes.toBase64Encoding());
            juce::AudioProcessor::copyXmlToBinary (state, block);
        }
        else
        {
            // The LV2 host restores the plugin's whole LV2 state: its saved one, with the
            // plugin's string in place of the one there.
            instance->getStateInformation (block);
            const auto turtle = block.toString();
            const auto literal = stateLiteral (turtle);
            const auto replaced =
                turtle.replaceSection (literal.getStart(), literal.getLength(), bytes.toBase64Encoding());
            block = juce::MemoryBlock (replaced.toRawUTF8(), replaced.getNumBytesAsUTF8());
        }
        instance->setStateInformation (block.getData(), (int)block.getSize());
    }

    /** Where the quoted value of the plugin's state string lies in an LV2 state. */
    static juce::Range<int> stateLiteral (const juce::String& turtle)
    {
        const int property = turtle.indexOf ("StateString");
        const int open = property < 0 ? -1 : turtle.indexOfChar (property, '"');
        const int close = open < 0 ? -1 : turtle.indexOfChar (open + 1, '"');
        return close < 0 ? juce::Range<int>() : juce::Range<int> (open + 1, close);
    }

    juce::String status()
    {
        const auto xml = juce::XmlDocument::parse (pluginState());
        return xml != nullptr ? xml->getStringAttribute ("status") : juce::String();
    }

    /** Pumps the message loop until the plugin reports `wanted`. */
    bool waitForStatus (const juce::String& wanted)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + kDeadlineMs;
        while (status() != wanted)
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }
        return true;
    }

    /** Plays `events` in blocks of `block` frames for `frames` frames, as a host does. */
    juce::AudioBuffer<float> play (const juce::MidiBuffer& events, int frames, int block)
    {
        juce::AudioBuffer<float> out (2, frames);
        juce::AudioBuffer<float> buffer (std::max (2, instance->getTotalNumOutputChannels()), block);
        juce::MidiBuffer slice;
        for (int start = 0; start < frames; start += block)
        {
            const int n = std::min (block, frames - start);
            buffer.setSize (buffer.getNumChannels(), n, false, false, true);
            buffer.clear();
            slice.clear();
            slice.addEvents (events, start, n, -start);
            instance->processBlock (buffer, slice);
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, start, buffer, c, 0, n);
        }
        return out;
    }
};

struct PluginHostTest : public ::testing::Test
{
    static void SetUpTestSuite()
    {
        // LV2 hosts find plugins in ~/.lv2; the tests run with a home of their own.
        const auto lv2 = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".lv2");
        const auto bundle = juce::File (KORVPLAYER_LV2_BUNDLE);
        lv2.createDirectory();
        bundle.copyDirectoryTo (lv2.getChildFile (bundle.getFileName()));
    }

    Hosted host (const juce::String& format, double rate, int block)
    {
        Hosted hosted{format, nullptr};
        juce::AudioPluginFormat* pluginFormat = nullptr;
        for (auto* f : formats.getFormats())
            if (f->getName() == format)
                pluginFormat = f;
        if (pluginFormat == nullptr)
        {
            ADD_FAILURE() << "no " << format << " hosting";
            return hosted;
        }
        const juce::String where = format == "VST3" ? juce::String (KORVPLAYER_VST3_BUNDLE) : kLv2Uri;
        juce::OwnedArray<juce::PluginDescription> found;
        pluginFormat->findAllTypesForFile (found, where);
        if (found.isEmpty())
        {
            ADD_FAILURE() << "no plugin found at " << where;
            return hosted;
        }
        juce::String error;
        hosted.instance = formats.createPluginInstance (*found[0], rate, block, error);
        if (hosted.instance == nullptr)
        {
            ADD_FAILURE() << "cannot make the plugin: " << error;
            return hosted;
        }
        hosted.instance->enableAllBuses();
        hosted.instance->prepareToPlay (rate, block);
        return hosted;
    }

    /** `kcitool render` of `midi`, read back. */
    juce::AudioBuffer<float> render (const juce::File& midi, int articulation)
    {
        const auto wav = fixture.folder.getNonexistentChildFile ("render", ".wav");
        juce::String output;
        juce::AudioBuffer<float> audio;
        if (PluginFixture::kcitool ({"render", fixture.kci.getFullPathName(), "--midi", midi.getFullPathName(), "-o",
                                     wav.getFullPathName(), "--articulation", juce::String (articulation)},
                                    output) != 0)
        {
            ADD_FAILURE() << "kcitool render failed: " << output;
            return audio;
        }
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader (
            format.createReaderFor (wav.createInputStream().release(), true));
        if (reader == nullptr || reader->numChannels != 2 || reader->sampleRate != PluginFixture::kRate ||
            reader->bitsPerSample != 32 || !reader->usesFloatingPointData)
        {
            ADD_FAILURE() << "not a stereo 32-bit float WAV at the instrument's rate";
            return audio;
        }
        audio.setSize (2, (int)reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }

    juce::MidiBuffer events (const juce::File& midi)
    {
        juce::FileInputStream in (midi);
        juce::MidiBuffer result;
        std::string problem;
        EXPECT_TRUE (MidiFileEvents::read (in, PluginFixture::kRate, result, problem)) << problem;
        return result;
    }

    void SetUp() override { formats.addDefaultFormats(); }

    PluginFixture fixture;
    juce::AudioPluginFormatManager formats;
};
} // namespace

TEST_F (PluginHostTest, HostedPluginPlaysWhatKcitoolRendersWhateverTheBlockSize)
{
    ASSERT_TRUE (fixture.ok);
    // JUCE's VST3 host hands controllers to a plugin as parameter changes at the start of a
    // block, not at their frame: through VST3 the pedal is left out.
    const struct
    {
        const char* format;
        int articulation;
        juce::File midi;
    } cases[] = {{"VST3", -1, fixture.notesOnly}, {"LV2", 0, fixture.midi}, {"LV2", -1, fixture.midi}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.format) + ", articulation " + juce::String (c.articulation) + ", " +
                      c.midi.getFileName());
        const auto expected = render (c.midi, c.articulation);
        const auto played = events (c.midi);
        ASSERT_GT (expected.getNumSamples(), played.getLastEventTime());
        ASSERT_GT (expected.getMagnitude (0, expected.getNumSamples()), 0.1f);

        for (int block : {64, 300})
        {
            SCOPED_TRACE ("block " + juce::String (block));
            auto hosted = host (c.format, PluginFixture::kRate, block);
            ASSERT_NE (hosted.instance, nullptr);
            hosted.setPluginState (stateXml (fixture.kci, c.articulation));
            ASSERT_TRUE (hosted.waitForStatus ("ready")) << hosted.pluginState();

            // A block after the load, so the audio thread has taken the instrument.
            const auto out = hosted.play (played, expected.getNumSamples(), block);
            float largest = 0.0f;
            for (int ch = 0; ch < 2; ++ch)
                for (int f = 0; f < out.getNumSamples(); ++f)
                    largest = std::max (largest, std::abs (out.getSample (ch, f) - expected.getSample (ch, f)));
            EXPECT_LE (largest, 1e-6f);
        }
    }
}

TEST_F (PluginHostTest, StateNamesTheFileAndAFileThatIsMissingOrDamagedPlaysSilenceUntilItIsThere)
{
    ASSERT_TRUE (fixture.ok);
    const auto later = fixture.folder.getChildFile ("later.kci");
    auto hosted = host ("VST3", PluginFixture::kRate, 256);
    ASSERT_NE (hosted.instance, nullptr);

    juce::MidiBuffer note;
    note.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8)100), 0);
    const struct
    {
        const char* content; // null: no file at all
        const char* status;
    } cases[] = {{nullptr, "missing"}, {"not an instrument", "damaged"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.status);
        later.deleteFile();
        if (c.content != nullptr)
        {
            ASSERT_TRUE (later.replaceWithText (c.content));
        }
        hosted.setPluginState (stateXml (later, -1));
        ASSERT_TRUE (hosted.waitForStatus (c.status)) << hosted.pluginState();
        const auto out = hosted.play (note, 1024, 256);
        EXPECT_EQ (out.getMagnitude (0, 1024), 0.0f);
    }

    // The file arrives: the plugin finds it without being told.
    later.deleteFile();
    ASSERT_TRUE (fixture.kci.copyFileTo (later));
    ASSERT_TRUE (hosted.waitForStatus ("ready")) << hosted.pluginState();
    EXPECT_GT (hosted.play (note, 1024, 256).getMagnitude (0, 1024), 0.01f);

    // What a host saves brings the same file back in a new instance, through the other format too.
    const auto saved = hosted.pluginState();
    const auto xml = juce::XmlDocument::parse (saved);
    ASSERT_NE (xml, nullptr) << saved;
    EXPECT_EQ (xml->getStringAttribute ("file"), later.getFullPathName());
    EXPECT_EQ (xml->getIntAttribute ("articulation", 99), -1);
    auto other = host ("LV2", PluginFixture::kRate, 256);
    ASSERT_NE (other.instance, nullptr);
    other.setPluginState (saved);
    ASSERT_TRUE (other.waitForStatus ("ready")) << other.pluginState();
    EXPECT_EQ (juce::XmlDocument::parse (other.pluginState())->getStringAttribute ("file"), later.getFullPathName());
}
