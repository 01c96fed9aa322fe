// Built and run under ThreadSanitizer as well (scripts/run-tests.sh): a sample of the pool
// must never be read by the player's threads while the program resets, converts or
// replaces it.
#include "AudioTestSupport.h"
#include "GuiTestHelpers.h"
#include "Instrument.h"
#include "ScriptedDialogs.h"
#include "TestAudioFiles.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>

namespace
{
constexpr int kRounds = 12;
/** Long enough that every sound is still playing (and being decoded ahead) when the
    pool changes under it. */
constexpr int kSampleFrames = 2 * 44100;

/** A click, as the user's: the button's message, then the command it invokes. */
void click (juce::Button& button)
{
    button.triggerClick();
    GuiTest::flushMessages();
    GuiTest::flushMessages();
}
} // namespace

TEST (AuditionSafety, ThePoolIsResetConvertedOrReplacedWhileASampleIsAuditioned)
{
    AudioTest::ScopedAudioHome home;
    ScriptedDialogs dialogs;
    TestAudioFiles::TempFolder folder;
    AudioTest::saveJackDeviceState();

    const juce::File files[] = { folder.file ("mono.wav"), folder.file ("stereo.wav") };
    ASSERT_TRUE (TestAudioFiles::write (files[0], "wav", 44100.0, 1, 24, kSampleFrames,
                                        TestAudioFiles::sine (330.0, 44100.0, 0.7f)));
    ASSERT_TRUE (TestAudioFiles::write (files[1], "wav", 44100.0, 2, 24, kSampleFrames,
                                        TestAudioFiles::sine (550.0, 44100.0, 0.7f)));

    // An instrument file to open in the middle of an audition.
    const auto instrumentFile = folder.file ("saved.kci");
    {
        CInstrument saved (44100);
        for (int i = 0; i < 2; ++i)
        {
            ASSERT_EQ (AudioTest::addToPool (saved, files[i]), i);
            saved.loadWave ((unsigned long) i, 0, 0, (unsigned long) i, 0);
        }
        saved.articulations[0].name = "saved";
        ASSERT_TRUE (saved.ConvertInstrument (instrumentFile.getFullPathName().toRawUTF8()));
    }

    MainComponent main;
    ASSERT_NE (main.sound().audioDevices.getCurrentAudioDevice(), nullptr)
        << "the JACK dummy server \"" << AudioTest::server44100() << "\" must run";
    auto& pool = main.sound().instrumentModel->wavePool;
    bool at48000 = false;

    for (int round = 0; round < kRounds; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));
        for (const auto& file : files)
            ASSERT_GE (AudioTest::addToPool (*main.sound().instrumentModel.get(), file), 0);
        ASSERT_GE (pool.wavesCount, 2u);

        // A cell click: the source reads the sample on the read-ahead thread, the device
        // thread pulls the transport.
        main.sound().loadCompressedDataIntoTransport (round % 2);
        WindowDriver::restartPlayback (main);
        ASSERT_TRUE (main.sound().transport.isPlaying());
        // The pool changes at a different point of the sound each round, counted in frames
        // the transport has passed (one to four device blocks of 256), not in wall-clock time.
        const juce::int64 mark = 256 * (1 + round % 4);
        ASSERT_TRUE (GuiTest::pumpUntil ([&] { return main.sound().transport.getNextReadPosition() >= mark; }));
        ASSERT_TRUE (main.sound().transport.isPlaying()) << "the sound ended before the pool changed";

        bool poolChanged = true;
        switch (round % 3)
        {
            case 0: // "DEL" on every articulation: the pool stays, as an undo may need it
                while (!main.articulationPanels().stack().panels.isEmpty())
                    click (WindowDriver::button (main, "deleteArticulation"));
                EXPECT_GE (pool.wavesCount, 2u);
                click (WindowDriver::button (main, "newArticulation"));
                poolChanged = false; // nothing changed under the sound: it may go on
                break;

            case 1: // another device rate converts every sample of the pool
                at48000 = ! at48000;
                dialogs.onDialog = [&] (juce::Component&)
                {
                    ASSERT_TRUE (AudioTest::reopenJackDeviceOn (
                        main.sound().audioDevices, at48000 ? AudioTest::server48000() : AudioTest::server44100()));
                };
                click (WindowDriver::button (main, "audioSetup"));
                EXPECT_EQ (main.sound().instrumentModel->sampleRate, at48000 ? 48000u : 44100u);
                EXPECT_EQ (pool.ReplyWaveData (0)->sampleRate, at48000 ? 48000u : 44100u);
                break;

            default: // opening an instrument replaces the pool
                dialogs.saveChoices.push_back (UserDialogs::SaveChoice::discard); // the edits before
                dialogs.files.push_back (instrumentFile);
                click (WindowDriver::button (main, "openInstrument"));
                EXPECT_EQ (pool.wavesCount, 2u);
                EXPECT_EQ (main.articulationPanels().stack().panels.size(), 1);
                break;
        }

        // Whatever changed the pool, the sound that read the old sample is gone with its source.
        if (! poolChanged)
            continue;
        EXPECT_EQ (main.sound().auditionSource.get(), nullptr);
        EXPECT_EQ (main.sound().transport.getTotalLength(), 0);
        EXPECT_TRUE (
            GuiTest::pumpUntil ([&] { return WindowDriver::button (main, "play").getButtonText() == "PLAY"; }));
    }
}
