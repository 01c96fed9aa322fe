// The plugin's window, driven in-process: the plugin's own code linked into the test, so the
// window's parts can be read and used as a user would (a host shows them in a window of its own).
#include "PlayerEditor.h"
#include "PlayerProcessor.h"
#include "PluginFixture.h"

#include <gtest/gtest.h>

namespace
{
constexpr int kDeadlineMs = 30000;
constexpr int kBlock = 256;

template <typename Part>
Part* part (juce::Component& editor, const juce::String& id)
{
    return dynamic_cast<Part*> (editor.findChildWithID (id));
}

/** Pumps the message loop (the window refreshes on a timer) until `done` holds. */
bool pumpUntil (const std::function<bool()>& done)
{
    const auto deadline = juce::Time::getMillisecondCounter() + kDeadlineMs;
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    return true;
}

/** How many pixels of the meter are lit (anything but its black background). */
int litPixels (juce::Component& meter)
{
    const auto image = meter.createComponentSnapshot (meter.getLocalBounds(), false);
    int lit = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.2f)
                ++lit;
    return lit;
}

struct PlayerWindowTest : public ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (fixture.ok);
        processor.prepareToPlay (PluginFixture::kRate, kBlock);
        editor.reset (processor.createEditor());
        ASSERT_NE (editor, nullptr);
        editor->setVisible (true);
    }

    void TearDown() override { editor.reset(); }

    /** One block with `midi` through the processor, as the host's audio thread would. */
    void playBlock (juce::MidiBuffer midi)
    {
        juce::AudioBuffer<float> buffer (2, kBlock);
        buffer.clear();
        processor.processBlock (buffer, midi);
    }

    PluginFixture fixture;
    PlayerProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace

TEST_F (PlayerWindowTest, ShowsTheDroppedInstrumentItsKeysAndTheChosenMode)
{
    auto& window = dynamic_cast<PlayerEditor&> (*editor);
    auto* filePart = part<juce::Label> (*editor, "file");
    auto* listPart = part<juce::TextEditor> (*editor, "articulations");
    auto* modePart = part<juce::ComboBox> (*editor, "mode");
    ASSERT_TRUE (filePart != nullptr && listPart != nullptr && modePart != nullptr);
    auto& file = *filePart;
    auto& list = *listPart;
    auto& mode = *modePart;
    EXPECT_EQ (file.getText(), "No instrument");

    // Only instruments are welcome.
    EXPECT_FALSE (window.isInterestedInFileDrag ({fixture.midi.getFullPathName()}));
    ASSERT_TRUE (window.isInterestedInFileDrag ({fixture.kci.getFullPathName()}));
    window.filesDropped ({fixture.midi.getFullPathName(), fixture.kci.getFullPathName()}, 10, 10);

    ASSERT_TRUE (pumpUntil ([&] { return list.getText().contains ("rim"); })) << list.getText();
    EXPECT_EQ (file.getText(), fixture.kci.getFullPathName());
    // Kit mode: the first articulation on the General MIDI drum map's first key, the next on the next.
    const auto lines = juce::StringArray::fromLines (list.getText().trim());
    ASSERT_EQ (lines.size(), 2) << list.getText();
    EXPECT_TRUE (lines[0].contains ("(36)") && lines[0].contains ("hits")) << lines[0];
    EXPECT_TRUE (lines[1].contains ("(37)") && lines[1].contains ("rim")) << lines[1];
    EXPECT_EQ (mode.getNumItems(), 3);

    // Choosing an articulation in the window is what the processor plays and saves.
    mode.setSelectedId (mode.getItemId (2), juce::sendNotificationSync);
    ASSERT_TRUE (pumpUntil ([&] { return processor.getLoader().articulation() == 1; }));
    ASSERT_TRUE (pumpUntil ([&] { return list.getText().contains ("every key"); })) << list.getText();
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const auto xml = juce::XmlDocument::parse (state.toString());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("file"), fixture.kci.getFullPathName());
    EXPECT_EQ (xml->getIntAttribute ("articulation", -2), 1);
}

TEST_F (PlayerWindowTest, SaysWhatIsWrongWithAFileAndItsMeterFollowsTheOutput)
{
    auto* messagePart = part<juce::Label> (*editor, "message");
    auto* meterPart = part<LevelMeter> (*editor, "meter");
    ASSERT_TRUE (messagePart != nullptr && meterPart != nullptr);
    auto& message = *messagePart;
    auto& meter = *meterPart;

    const auto missing = fixture.folder.getChildFile ("not-there.kci");
    processor.choose (missing.getFullPathName(), -1);
    ASSERT_TRUE (pumpUntil ([&] { return processor.getLoader().status() == InstrumentLoader::Status::missing; }));
    EXPECT_TRUE (pumpUntil ([&] { return message.getText().contains (missing.getFileName()); })) << message.getText();

    processor.choose (fixture.kci.getFullPathName(), -1);
    ASSERT_TRUE (pumpUntil ([&] { return processor.getLoader().status() == InstrumentLoader::Status::ready; }));
    playBlock ({}); // the audio thread takes the loaded instrument
    // Silence shows nothing; a note lights the meter.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (litPixels (meter), 0);
    juce::MidiBuffer note;
    note.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8)120), 0);
    playBlock (note);
    playBlock ({});
    ASSERT_TRUE (pumpUntil ([&] { return litPixels (meter) > 0; }));
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
