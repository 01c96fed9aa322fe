// Built and run under ThreadSanitizer as well (scripts/run-tests.sh): notes from a MIDI input
// keep the window's instrument player busy on the audio thread while the user fills and empties
// cells, deletes articulations and changes the device rate, all of which change what the
// voices read.
#include "AudioTestSupport.h"
#include "GuiTestHelpers.h"
#include "Instrument.h"
#include "ScriptedDialogs.h"
#include "TestAudioFiles.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{
constexpr int kRounds = 9;
/** Long enough that voices still sound when the model changes under them. */
constexpr int kSampleFrames = 44100;
} // namespace

TEST (PlayerWindowSafety, TheUserEditsDeletesAndChangesTheRateWhileNotesPlay)
{
    AudioTest::ScopedAudioHome home;
    ScriptedDialogs dialogs;
    TestAudioFiles::TempFolder folder;
    AudioTest::saveJackDeviceState();

    juce::File files[3];
    for (int i = 0; i < 3; ++i)
    {
        files[i] = folder.file ("hit" + juce::String (i) + ".wav");
        ASSERT_TRUE (TestAudioFiles::write (files[i], "wav", 44100.0, 1 + i % 2, 24, kSampleFrames,
                                            TestAudioFiles::sine (220.0 * (i + 1), 44100.0, 0.5f)));
    }

    MainComponent main;
    ASSERT_NE (main.sound().audioDevices.getCurrentAudioDevice(), nullptr)
        << "the JACK dummy server \"" << AudioTest::server44100() << "\" must run";

    // A MIDI input playing all along, stamped as a device stamps its messages.
    std::atomic<bool> playing { true };
    std::thread midiInput ([&] {
        juce::Random random (15);
        for (int note = 0; playing.load(); note = (note + 5) % 128)
        {
            const double now = juce::Time::getMillisecondCounterHiRes() * 0.001;
            main.sound().midiCollector.addMessageToQueue (
                juce::MidiMessage::noteOn (1, note, (juce::uint8) (1 + random.nextInt (127))).withTimeStamp (now));
            main.sound().midiCollector.addMessageToQueue (
                juce::MidiMessage::noteOff (1, (note + 60) % 128).withTimeStamp (now));
            juce::Thread::sleep (2);
        }
    });

    bool at48000 = false;
    for (int round = 0; round < kRounds; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));
        if (WindowDriver::shownPanel (main) == nullptr)
        {
            WindowDriver::button (main, "newArticulation").triggerClick();
            GuiTest::pump (5);
        }
        ASSERT_NE (WindowDriver::shownPanel (main), nullptr);
        auto& panel = *WindowDriver::shownPanel (main);

        // Cells filled one by one, as drops do; the player takes each new grid after the edits.
        for (int i = 0; i < 3; ++i)
        {
            const int index = AudioTest::addToPool (*main.sound().instrumentModel, files[i]);
            ASSERT_GE (index, 0);
            panel.fillCell (i, 0, {}, index);
            panel.cellsEdited();
            GuiTest::pump (5);
        }
        const auto started = main.sound().player.notesStarted();
        ASSERT_TRUE (GuiTest::pumpUntil ([&] { return main.sound().player.notesStarted() > started + 4; }))
            << "the MIDI notes did not play the edited articulation";

        switch (round % 3)
        {
            case 0: // a cell emptied while it may sound
                panel.fillCell (0, 0, {}, -1);
                panel.cellsEdited();
                break;

            case 1: // another device rate converts every sample the voices read
                at48000 = ! at48000;
                dialogs.onDialog = [&] (juce::Component&)
                {
                    ASSERT_TRUE (AudioTest::reopenJackDeviceOn (
                        main.sound().audioDevices, at48000 ? AudioTest::server48000() : AudioTest::server44100()));
                };
                WindowDriver::button (main, "audioSetup").triggerClick();
                // The window hears of the new device by a change message.
                EXPECT_TRUE (GuiTest::pumpUntil (
                    [&] {
                        return main.sound().instrumentModel->wavePool.ReplyWaveData (0)->sampleRate ==
                               (at48000 ? 48000u : 44100u);
                    }));
                break;

            default: // "DEL" on the articulation being played
                WindowDriver::button (main, "deleteArticulation").triggerClick();
                break;
        }
        GuiTest::pump (20);
    }

    playing.store (false);
    midiInput.join();
    EXPECT_GT (main.sound().player.notesStarted(), 0);
}
