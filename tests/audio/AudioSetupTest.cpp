#include "AudioTestSupport.h"
#include "GuiTestHelpers.h"
#include "JackOutputs.h"
#include "OpenFileChanges.h"
#include "SavedInstrumentCheck.h"
#include "ScriptedDialogs.h"
#include "TestAudioFiles.h"
#include "WaveConverter.h"
#include "WindowDriver.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace
{
/** Clicks "Audio Setup" as a user does and waits until the (scripted) dialog has closed. */
void runAudioSetup (MainComponent& main, ScriptedDialogs& dialogs)
{
    const int before = dialogs.count ("dialog");
    WindowDriver::button (main, "audioSetup").triggerClick();
    GuiTest::pumpUntil ([&] { return dialogs.count ("dialog") > before; });
}

std::unique_ptr<juce::XmlElement> savedDeviceState (const juce::File& settingsFile)
{
    juce::PropertiesFile onDisk (settingsFile, MainComponent::settingsOptions());
    return onDisk.getXmlValue ("audioDeviceState");
}

/** Picks `text` in the first combo box of `root`'s tree that offers it, as a user would. */
bool pickInComboBox (juce::Component& root, const juce::String& text)
{
    if (auto* box = dynamic_cast<juce::ComboBox*> (&root))
        for (int i = 0; i < box->getNumItems(); ++i)
            if (box->getItemText (i) == text)
            {
                box->setSelectedItemIndex (i, juce::sendNotificationSync);
                return true;
            }
    for (auto* child : root.getChildren())
        if (pickInComboBox (*child, text))
            return true;
    return false;
}

struct WaveSnapshot
{
    const unsigned char* stream;
    std::vector<unsigned char> bytes;
    uint32_t samples;
    uint32_t rate;
};

WaveSnapshot snapshot (const CWaveData& wave)
{
    const auto* data = wave.ReplyDataPtr();
    return { data, std::vector<unsigned char> (data, data + wave.ReplyCompressedDataSizeInBytes()),
             wave.ReplySamplesCount(), wave.sampleRate };
}
} // namespace

TEST (AudioSetup, FirstStartOpensTheDefaultDeviceAndTheChosenDeviceIsReopenedNextTime)
{
    AudioTest::ScopedAudioHome home;
    ScriptedDialogs dialogs;
    ASSERT_FALSE (home.settingsFileOnDisk().exists());

    juce::String deviceName, deviceType;
    {
        MainComponent main;
        auto* device = main.sound().audioDevices.getCurrentAudioDevice();
        ASSERT_NE (device, nullptr) << "no default device: the JACK dummy server \"" << AudioTest::server44100()
                                    << "\" must run (scripts/run-tests.sh starts it)";
        // JACK reports a port as active once its connection is through, which may take a moment;
        // the manager's setup follows in the same message.
        EXPECT_TRUE (AudioTest::waitForActiveOutputs (*device, 2))
            << device->getTypeName() << " \"" << device->getName() << "\" offers "
            << device->getOutputChannelNames().joinIntoString (", ");
        EXPECT_EQ (main.sound().audioDevices.getAudioDeviceSetup().outputChannels.countNumberOfSetBits(), 2);
        EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 0);
        EXPECT_EQ (main.sound().instrumentModel->sampleRate, (uint32_t)device->getCurrentSampleRate());

        // Opened and closed without a choice: the entry is written, empty, since the device
        // is still JUCE's default rather than one the user chose.
        dialogs.onDialog = [&] (juce::Component& content)
        {
            EXPECT_EQ (&content, &WindowDriver::child<AudioDemoSetupPage> (main, "audioSetupPage"));
            EXPECT_EQ (content.getWidth(), 500);
            EXPECT_EQ (content.getHeight(), 330); // with the MIDI inputs' list
            ASSERT_NE (WindowDriver::child<AudioDemoSetupPage> (main, "audioSetupPage").selector.get(), nullptr);
            // The selector takes the page less an 8-pixel margin; its height it sets itself
            // to what its rows need.
            const auto bounds = WindowDriver::child<AudioDemoSetupPage> (main, "audioSetupPage").selector->getBounds();
            EXPECT_EQ (bounds.getPosition(), juce::Point<int> (8, 8));
            EXPECT_EQ (bounds.getWidth(), 484);
        };
        runAudioSetup (main, dialogs);
        ASSERT_EQ (dialogs.count ("dialog"), 1);
        EXPECT_EQ (dialogs.calls.back().title, "Audio Settings");
        {
            // Written and closed at once, not a second later.
            juce::PropertiesFile onDisk (home.settingsFileOnDisk(), MainComponent::settingsOptions());
            EXPECT_TRUE (onDisk.containsKey ("audioDeviceState"));
            EXPECT_EQ (onDisk.getValue ("audioDeviceState", "missing"), "");
        }

        // Now the user chooses the JACK output in the selector.
        dialogs.onDialog = [&] (juce::Component&)
        {
            auto& selector = *WindowDriver::child<AudioDemoSetupPage> (main, "audioSetupPage").selector.get();
            EXPECT_TRUE (pickInComboBox (selector, "ALSA"));
            EXPECT_TRUE (pickInComboBox (selector, "JACK"));
            EXPECT_TRUE (pickInComboBox (selector, "system"));
        };
        runAudioSetup (main, dialogs);
        ASSERT_EQ (dialogs.count ("dialog"), 2);

        device = main.sound().audioDevices.getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);
        deviceType = device->getTypeName();
        deviceName = device->getName();
        EXPECT_EQ (deviceType, "JACK");
        EXPECT_TRUE (AudioTest::waitForActiveOutputs (*device, 2));

        auto state = savedDeviceState (home.settingsFileOnDisk());
        ASSERT_NE (state, nullptr) << "no \"audioDeviceState\" in " << home.settingsFileOnDisk().getFullPathName();
        EXPECT_EQ (state->getStringAttribute ("deviceType"), "JACK");
        EXPECT_EQ (state->getStringAttribute ("audioOutputDeviceName"), deviceName);
    }

    MainComponent next;
    auto* device = next.sound().audioDevices.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getTypeName(), deviceType);
    EXPECT_EQ (device->getName(), deviceName);
    EXPECT_TRUE (AudioTest::waitForActiveOutputs (*device, 2));
    EXPECT_EQ (next.sound().audioDevices.getAudioDeviceSetup().outputChannels.countNumberOfSetBits(), 2);
    EXPECT_EQ (next.sound().instrumentModel->sampleRate, 44100u);
}

TEST (AudioSetup, ARateChangeConvertsEveryPooledSampleOnceAndNoChangeConvertsNothing)
{
    AudioTest::ScopedAudioHome home;
    ScriptedDialogs dialogs;
    TestAudioFiles::TempFolder folder;
    AudioTest::saveJackDeviceState();

    MainComponent main;
    ASSERT_NE (main.sound().audioDevices.getCurrentAudioDevice(), nullptr);
    ASSERT_EQ (main.sound().audioDevices.getCurrentAudioDevice()->getCurrentSampleRate(), 44100.0);
    ASSERT_EQ (main.sound().instrumentModel->sampleRate, 44100u);

    // Two samples in the pool, and what one conversion of each gives on its own.
    struct Source
    {
        const char* name;
        int channels;
    };
    const Source sources[] = { { "mono.wav", 1 }, { "stereo.wav", 2 } };
    std::vector<std::unique_ptr<CWaveData>> convertedOnce;
    for (const auto& s : sources)
    {
        const auto file = folder.file (s.name);
        ASSERT_TRUE (TestAudioFiles::write (file, "wav", 44100.0, s.channels, 24, 6000,
                                            TestAudioFiles::sine (523.0, 44100.0, 0.6f)));
        ASSERT_GE (AudioTest::addToPool (*main.sound().instrumentModel.get(), file), 0);
        auto reference = std::make_unique<CWaveData> (file.getFullPathName().toRawUTF8());
        ASSERT_GT (reference->ReplyFramesCount(), 0u);
        CWaveConverter::ResampleData (*reference, 44100, 48000);
        ASSERT_EQ (reference->sampleRate, 48000u);
        convertedOnce.push_back (std::move (reference));
    }
    auto& pool = main.sound().instrumentModel->wavePool;
    ASSERT_EQ (pool.wavesCount, 2u);

    // In the dialog the user picks the same output on the 48000 Hz server.
    dialogs.onDialog = [&] (juce::Component&)
    {
        ASSERT_TRUE (AudioTest::reopenJackDeviceOn (main.sound().audioDevices, AudioTest::server48000()))
            << "the JACK dummy server \"" << AudioTest::server48000() << "\" must run";
        EXPECT_EQ (main.sound().audioDevices.getCurrentAudioDevice()->getCurrentSampleRate(), 48000.0);
        // Nothing is converted while the dialog is open.
        EXPECT_EQ (main.sound().instrumentModel->wavePool.ReplyWaveData (0)->sampleRate, 44100u);
    };
    runAudioSetup (main, dialogs);

    EXPECT_EQ (main.sound().instrumentModel->sampleRate, 48000u);
    EXPECT_EQ (pool.sampleRate, 48000u);
    std::vector<WaveSnapshot> after;
    for (uint32_t i = 0; i < pool.wavesCount; ++i)
    {
        SCOPED_TRACE (sources[i].name);
        const auto& wave = *pool.ReplyWaveData (i);
        const auto& reference = *convertedOnce[i];
        EXPECT_EQ (wave.sampleRate, 48000u);
        EXPECT_EQ (wave.ReplySamplesCount(), reference.ReplySamplesCount());
        EXPECT_EQ (snapshot (wave).bytes, snapshot (reference).bytes) << "not exactly one conversion";
        after.push_back (snapshot (wave));
    }
    auto state = savedDeviceState (home.settingsFileOnDisk());
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getDoubleAttribute ("audioDeviceRate"), 48000.0);

    // Closing the dialog again without a change leaves every stream as it is.
    dialogs.onDialog = nullptr;
    runAudioSetup (main, dialogs);
    EXPECT_EQ (main.sound().instrumentModel->sampleRate, 48000u);
    for (uint32_t i = 0; i < pool.wavesCount; ++i)
    {
        SCOPED_TRACE (sources[i].name);
        const auto now = snapshot (*pool.ReplyWaveData (i));
        EXPECT_EQ (now.stream, after[i].stream);
        EXPECT_EQ (now.bytes, after[i].bytes);
        EXPECT_EQ (now.samples, after[i].samples);
    }
}

TEST (AudioSetup, WithoutAnyDeviceTheModelKeepsItsRateAndTheEditorGoesOnSilently)
{
    AudioTest::ScopedAudioHome home;
    ScriptedDialogs dialogs;
    TestAudioFiles::TempFolder folder;
    AudioTest::saveJackDeviceState();
    // A server that is not running, and no sound card: nothing can be opened.
    AudioTest::ScopedEnv noServer ("JACK_DEFAULT_SERVER", "korv-no-such-server");

    MainComponent main;
    ASSERT_EQ (main.sound().audioDevices.getCurrentAudioDevice(), nullptr)
        << "a device opened: this test needs a machine without a sound card";
    EXPECT_EQ (main.sound().instrumentModel->sampleRate, 44100u);
    EXPECT_EQ (main.sound().instrumentModel->wavePool.sampleRate, 44100u);

    const auto file = folder.file ("cell.wav");
    ASSERT_TRUE (TestAudioFiles::write (file, "wav", 44100.0, 1, 16, 4000, TestAudioFiles::sine (440.0, 44100.0)));
    const int index = AudioTest::addToPool (*main.sound().instrumentModel.get(), file);
    ASSERT_GE (index, 0);
    EXPECT_EQ (main.sound().instrumentModel->wavePool.ReplyWaveData ((unsigned long)index)->sampleRate, 44100u);

    // An audition starts and ends without sound and without the player waiting on a device:
    // the transport is never started, so a second click has no audio thread to wait for.
    main.sound().loadCompressedDataIntoTransport (index);
    WindowDriver::restartPlayback (main);
    EXPECT_EQ (WindowDriver::button (main, "play").getButtonText(), "PLAYING");
    EXPECT_FALSE (main.sound().transport.isPlaying());
    main.sound().loadCompressedDataIntoTransport (index); // a second click stops the first at once
    WindowDriver::restartPlayback (main);
    EXPECT_FALSE (main.sound().transport.isPlaying());
    EXPECT_TRUE (GuiTest::pumpUntil ([&] { return WindowDriver::button (main, "play").getButtonText() == "PLAY"; }));

    // The dialog, closed with still no device, keeps the rate too.
    runAudioSetup (main, dialogs);
    EXPECT_EQ (main.sound().instrumentModel->sampleRate, 44100u);
    EXPECT_EQ (main.sound().instrumentModel->wavePool.ReplyWaveData ((unsigned long)index)->sampleRate, 44100u);
}

TEST (AudioSetup, ACancelledRateChangeKeepsEverySampleAsItWas)
{
    AudioTest::ScopedAudioHome home;
    ScriptedDialogs dialogs;
    TestAudioFiles::TempFolder folder;
    AudioTest::saveJackDeviceState();

    MainComponent main;
    ASSERT_NE (main.sound().audioDevices.getCurrentAudioDevice(), nullptr);
    const auto file = folder.file ("long.wav");
    ASSERT_TRUE (TestAudioFiles::write (file, "wav", 44100.0, 2, 24, 44100, TestAudioFiles::sine (523.0, 44100.0, 0.6f)));
    ASSERT_GE (AudioTest::addToPool (*main.sound().instrumentModel, file), 0);
    auto& pool = main.sound().instrumentModel->wavePool;
    const auto before = snapshot (*pool.ReplyWaveData (0));

    // The device moves to 48000 Hz; the user cancels the conversion that follows.
    dialogs.onDialog = [&] (juce::Component&)
    {
        ASSERT_TRUE (AudioTest::reopenJackDeviceOn (main.sound().audioDevices, AudioTest::server48000()));
        dialogs.cancelLongTask = true;
    };
    runAudioSetup (main, dialogs);

    EXPECT_EQ (dialogs.count ("task"), 1) << "the conversion runs with a progress window";
    EXPECT_EQ (main.sound().instrumentModel->sampleRate, 44100u);
    EXPECT_EQ (pool.sampleRate, 44100u);
    const auto after = snapshot (*pool.ReplyWaveData (0));
    EXPECT_EQ (after.stream, before.stream);
    EXPECT_EQ (after.bytes, before.bytes);
    EXPECT_EQ (after.rate, 44100u);

    // The device is asked back to the samples' rate; a JACK server has one rate only, so the
    // user is told the samples will sound at the wrong pitch there.
    const bool deviceBack = main.sound().audioDevices.getCurrentAudioDevice() != nullptr &&
                            main.sound().audioDevices.getCurrentAudioDevice()->getCurrentSampleRate() == 44100.0;
    EXPECT_EQ (dialogs.count ("message"), deviceBack ? 0 : 1);
    if (! deviceBack)
    {
        EXPECT_TRUE (dialogs.calls.back().message.contains ("wrong pitch")) << dialogs.calls.back().message;
    }
}

#if !JUCE_WINDOWS // Windows refuses to shorten a file another program holds open
TEST (AudioSetup, AnOpenFileCutDuringARateChangeLeavesTheSamplesAsOpenedAndEveryEdit)
{
    // The conversion runs on its own threads while the progress window waits: the file is cut
    // as that work starts (before it reads the long sample's rest), or once it has read and
    // converted everything but before the window takes the result.
    const struct
    {
        const char* when;
        bool atStart;
    } cases[] = {{"as the conversion starts", true}, {"once the samples are converted", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.when);
        AudioTest::ScopedAudioHome home;
        ScriptedDialogs dialogs;
        TestAudioFiles::TempFolder folder;
        AudioTest::saveJackDeviceState();
        MainComponent main;
        ASSERT_NE (main.sound().audioDevices.getCurrentAudioDevice(), nullptr);
        ASSERT_EQ (main.sound().instrumentModel->sampleRate, 44100u);

        // A second, longer than the head kept in memory, and a short sample in memory whole.
        const auto pad = folder.file ("Long Pad.wav");
        const auto tick = folder.file ("Tick.wav");
        ASSERT_TRUE (
            TestAudioFiles::write (pad, "wav", 44100.0, 1, 24, 44100, TestAudioFiles::sine (220.0, 44100.0, 0.4f)));
        ASSERT_TRUE (
            TestAudioFiles::write (tick, "wav", 44100.0, 2, 16, 3000, TestAudioFiles::sine (990.0, 44100.0, 0.4f)));
        auto* panel = WindowDriver::shownPanel (main);
        panel->resizeGrid (1, 2);
        GuiTest::pump (20);
        panel->fillCell (0, 0, "Long Pad", AudioTest::addToPool (*main.sound().instrumentModel, pad));
        panel->fillCell (0, 1, "Tick", AudioTest::addToPool (*main.sound().instrumentModel, tick));
        main.sound().instrumentModel->wavePool.SetDisplayName (0, "Long Pad");
        main.sound().instrumentModel->wavePool.SetDisplayName (1, "Tick");
        const auto file = folder.file ("kit.kci");
        dialogs.files.push_back (file);
        WindowDriver::invoke (main, CommandIds::saveInstrument);
        const auto asOpened = folder.file ("as opened.kci");
        ASSERT_TRUE (file.copyFileTo (asOpened));
        dialogs.files.push_back (file);
        WindowDriver::invoke (main, CommandIds::openInstrument);
        ASSERT_EQ (dialogs.count ("message"), 0);
        panel = WindowDriver::shownPanel (main);
        const int longIndex = panel->rows[0]->cells[0]->waveIndex;
        const int shortIndex = panel->rows[0]->cells[1]->waveIndex;
        ASSERT_GE (longIndex, 0);
        ASSERT_GE (shortIndex, 0);
        ASSERT_TRUE (main.sound().instrumentModel->wavePool.ReplyWaveData ((uint32_t)longIndex)->IsInFile());
        panel->articulationName = "Edited";

        bool cut = false;
        dialogs.aroundLongTask = [&] (bool starting)
        {
            if (starting != c.atStart || cut)
                return;
            cut = true;
            EXPECT_TRUE (OpenFileChanges::changeBehindTheProgram (OpenFileChanges::Change::cutShort,
                                                                  file.getFullPathName().toStdString()));
        };
        dialogs.onDialog = [&] (juce::Component&)
        { ASSERT_TRUE (AudioTest::reopenJackDeviceOn (main.sound().audioDevices, AudioTest::server48000())); };
        runAudioSetup (main, dialogs);
        dialogs.aroundLongTask = nullptr;
        ASSERT_TRUE (cut) << "no conversion ran";
        // A few of the window's ticks, for a notice of the change.
        GuiTest::pump (1000);
        auto said = dialogs.messages();
        said.erase (
            std::remove_if (said.begin(), said.end(), [] (const auto& m) { return m.contains ("wrong pitch"); }),
            said.end());
        if (c.atStart)
        {
            // Said once, naming the sample: the window's watch does not say it again. (A JACK
            // server has one rate, so the device may stay at 48000 Hz, which is said apart.)
            ASSERT_EQ (said.size(), 1u) << said.back();
            EXPECT_TRUE (said[0].contains ("could not be converted to 48000 Hz") && said[0].contains ("\"Long Pad\"") &&
                         !said[0].contains ("Tick") && said[0].contains ("stays at 44100 Hz") &&
                         said[0].contains ("next save leaves them out"))
                << said[0];
        }
        else
        {
            // Converted as opened, into memory: nothing reads the file any more, nothing is lost.
            EXPECT_TRUE (said.empty()) << said.front();
            EXPECT_FALSE (main.sound().instrumentModel->wavePool.ReplyWaveData ((uint32_t)longIndex)->IsInFile());
        }

        const uint32_t rate = c.atStart ? 44100u : 48000u;
        EXPECT_EQ (main.sound().instrumentModel->sampleRate, rate);
        EXPECT_EQ (main.sound().instrumentModel->wavePool.sampleRate, rate);
        EXPECT_EQ (WindowDriver::shownPanel (main)->articulationName, "Edited");
        // The short sample still sounds.
        main.sound().loadCompressedDataIntoTransport (shortIndex);
        EXPECT_NE (main.sound().auditionSource, nullptr);

        const auto saved = folder.file ("saved.kci");
        dialogs.files.push_back (saved);
        const size_t toldBeforeSave = dialogs.calls.size();
        WindowDriver::invoke (main, CommandIds::saveInstrument);
        int savedWithout = 0;
        for (size_t i = toldBeforeSave; i < dialogs.calls.size(); ++i)
            savedWithout += dialogs.calls[i].message.contains ("saved without") ? 1 : 0;
        EXPECT_EQ (savedWithout, c.atStart ? 1 : 0);

        // Every sample saved is the one opened, at the instrument's rate now; the edit is kept.
        const std::vector<std::string> leftOut =
            c.atStart ? std::vector<std::string>{"Long Pad"} : std::vector<std::string>();
        EXPECT_EQ (SavedInstrumentCheck::slotNames (asOpened, saved, rate, "Edited", leftOut),
                   (std::vector<std::string>{c.atStart ? "" : "Long Pad", "Tick"}));
    }
}
#endif
