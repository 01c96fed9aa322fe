#pragma once

#include "Articulation.h"
#include "AudioTestSupport.h"
#include "GuiTestHelpers.h"
#include "JackOutputs.h"
#include "ScriptedDialogs.h"
#include "TestAudioFiles.h"
#include "WindowDriver.h"

#include <cmath>
#include <gtest/gtest.h>

/**
    A main component whose audio runs through the JACK dummy server at 44100 Hz, chosen
    through its saved device state, with a recorder between its player and the device.
*/
class AuditionFixture : public ::testing::Test
{
protected:
    /** Frames the recorder can hold: 5 seconds at the highest rate used. */
    static constexpr int kRecorderCapacity = 5 * 48000;

    void SetUp() override
    {
        AudioTest::saveJackDeviceState();
        main = std::make_unique<MainComponent>();
        ASSERT_NE (main->sound().audioDevices.getCurrentAudioDevice(), nullptr)
            << "no audio device: the JACK dummy server \"" << AudioTest::server44100()
            << "\" must run (scripts/run-tests.sh starts it)";
        ASSERT_EQ (main->sound().audioDevices.getCurrentAudioDeviceType(), "JACK");
        ASSERT_NE (WindowDriver::shownPanel (*main), nullptr);
        // Until both outputs count as active, the right channel would be recorded as silence.
        ASSERT_TRUE (AudioTest::waitForActiveOutputs (*main->sound().audioDevices.getCurrentAudioDevice(), 2));
        recorder = std::make_unique<AudioTest::OutputRecorder> (*main, kRecorderCapacity);
        // The slider's first, asynchronous notification sets the label and the gain.
        ASSERT_TRUE (GuiTest::pumpUntil ([this] { return WindowDriver::label (*main, "gain").getText() == "0dB"; }));
    }

    void TearDown() override
    {
        recorder.reset();
        main.reset();
    }

    /** A cosine, so that frame 0 already sounds and the onset can be found. */
    static TestAudioFiles::Generator cosine (double frequency, float amplitude)
    {
        return [=] (int frame, int) {
            return amplitude * (float) std::cos (2.0 * juce::MathConstants<double>::pi * frequency * frame / 44100.0);
        };
    }

    /** Left and right clearly apart, so a swap or a mix-down shows. */
    static TestAudioFiles::Generator twoTones()
    {
        return [] (int frame, int channel) {
            const double f = channel == 0 ? 440.0 : 1250.0;
            const float a = channel == 0 ? 0.45f : -0.3f;
            return a * (float) std::cos (2.0 * juce::MathConstants<double>::pi * f * frame / 44100.0);
        };
    }

    juce::File writeWave (const juce::String& name, int channels, int frames, const TestAudioFiles::Generator& g)
    {
        auto file = folder.file (name);
        EXPECT_TRUE (TestAudioFiles::write (file, "wav", 44100.0, channels, 24, frames, g));
        return file;
    }

    int poolSample (const juce::String& name, int channels, int frames, const TestAudioFiles::Generator& g)
    {
        return AudioTest::addToPool (*main->sound().instrumentModel.get(), writeWave (name, channels, frames, g));
    }

    /** What a grid cell does when clicked. */
    void audition (int waveIndex)
    {
        main->sound().loadCompressedDataIntoTransport (waveIndex);
        WindowDriver::restartPlayback (*main);
    }

    /** Pumps until the transport reports the sound's end, checking meanwhile that the button
        reads "PLAYING" as long as the transport plays; then pumps until the window's timer
        has released the button and returns whether it reads "PLAY", switched off. Nothing
        here depends on how late the ticks come. */
    bool playEndsAtTheNextTick (int timeoutMs = 20000)
    {
        auto& play = WindowDriver::button (*main, "play");
        bool captionLeftEarly = false;
        const bool ended = GuiTest::pumpUntil (
            [&]
            {
                const bool playing = main->sound().transport.isPlaying();
                if (playing && play.getButtonText() != "PLAYING")
                    captionLeftEarly = true;
                return ! playing;
            },
            timeoutMs);
        EXPECT_FALSE (captionLeftEarly) << "the button left \"PLAYING\" while the transport still played";
        if (! ended)
            return false;
        return GuiTest::pumpUntil ([&] { return play.getButtonText() == "PLAY" && !play.getToggleState(); }, timeoutMs);
    }

    AudioTest::ScopedAudioHome home;
    ScriptedDialogs dialogs;
    TestAudioFiles::TempFolder folder;
    std::unique_ptr<MainComponent> main;
    std::unique_ptr<AudioTest::OutputRecorder> recorder;
};
