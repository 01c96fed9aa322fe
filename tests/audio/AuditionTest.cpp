/*
 * Tests auditioning end to end. Waves are written to files, pooled or loaded from file, and played
 * through the JACK device. The recorder's capture is then matched frame by frame against the same
 * sample times the expected gain. Expectations come from AudioTest::decode for pooled samples and
 * from JUCE's reader for files, so the player and the reference read the data independently. The
 * tests also check the play button's caption and toggle, the gain label and transport gain, and
 * that stopping, replacing or failing to load a sound leaves only zeros.
 */
#include "AuditionFixture.h"
#include "CCompressedAudioSource.h"
#include "WindowDriver.h"

namespace
{
/** A wave file read whole through JUCE, as the browser's audition reads it. */
AudioTest::DecodedFrames readFile (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    AudioTest::DecodedFrames frames;
    // An unreadable file gives empty frames, which fail the caller's size check.
    if (reader == nullptr)
        return frames;
    // Two channels always, to fill both sides of DecodedFrames; the only case that uses this reads
    // a stereo file.
    juce::AudioBuffer<float> buffer (2, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    frames.left.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
    frames.right.assign (buffer.getReadPointer (1), buffer.getReadPointer (1) + buffer.getNumSamples());
    return frames;
}

float peak (const std::vector<float>& values)
{
    float p = 0.0f;
    for (float v : values)
        p = juce::jmax (p, std::abs (v));
    return p;
}
} // namespace

TEST_F (AuditionFixture, PlaysTheSampleTimesTheGainThenSilenceAndTheButtonReturns)
{
    struct Case
    {
        const char* name;
        int channels;
        int frames;
        double slider;
        float velocityFactor;
        bool fromBrowser; // a wave file through JUCE's reader instead of a pooled sample
    };
    // Expected gain is slider times velocity: 1.0, 0.5 × 0.8 = 0.4, 2.0 × 0.25 = 0.5, and 0.7. The
    // 150-frame case ends inside the first device block of 256.
    const Case cases[] = {
        { "mono sample plays on both channels", 1, 11025, 1.0, 1.0f, false },
        { "stereo sample keeps its channels, at velocity 0.8 x slider 0.5", 2, 22050, 0.5, 0.8f, false },
        { "sample shorter than one device block", 1, 150, 2.0, 0.25f, false },
        { "stereo wave file selected in the browser", 2, 8000, 0.7, 1.0f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = writeWave (juce::String (c.name).replaceCharacter (' ', '_') + ".wav", c.channels, c.frames,
                                     c.channels == 2 ? twoTones() : cosine (440.0, 0.5f));

        AudioTest::DecodedFrames expected;
        if (c.fromBrowser)
        {
            expected = readFile (file);
            main->sound().loadFileIntoTransport (file);
        }
        else
        {
            const int index = AudioTest::addToPool (*main->sound().instrumentModel.get(), file);
            ASSERT_GE (index, 0);
            expected =
                AudioTest::decode (*main->sound().instrumentModel->wavePool.ReplyWaveData ((unsigned long)index));
            main->sound().loadCompressedDataIntoTransport (index);
        }
        ASSERT_EQ ((int) expected.size(), c.frames);
        ASSERT_GT (peak (expected.left), 0.2f); // a real signal, not silence compared with silence
        // Both generators are cosines, so frame 0 equals the amplitude. The first non-zero
        // recorded frame is therefore the sample's first frame, and the alignment below holds.
        ASSERT_NE (expected.left[0], 0.0f);
        if (c.channels == 2)
        {
            ASSERT_NE (expected.left, expected.right);
        }

        WindowDriver::volume (*main).setValue (c.slider, juce::sendNotificationSync);
        // Set just before playback; the check after the end expects it back at 1.0.
        WindowDriver::shownPanel (*main)->velocityFactor = c.velocityFactor;
        recorder->start();
        WindowDriver::restartPlayback (*main);
        EXPECT_EQ (WindowDriver::button (*main, "play").getButtonText(), "PLAYING");

        ASSERT_TRUE (playEndsAtTheNextTick()) << "the button did not return to PLAY at the tick after the end";
        GuiTest::pump (100); // some silence after the end
        recorder->stop();

        EXPECT_EQ (WindowDriver::shownPanel (*main)->velocityFactor, 1.0f);

        const int onset = AudioTest::firstSoundingFrame (*recorder);
        ASSERT_GE (onset, 0) << "nothing reached the device";
        // The case of 0.5 and 0.8 gives 0.4, so an expected value of 0.45 on the left becomes
        // 0.18.
        const float gain = (float) c.slider * c.velocityFactor;
        juce::String firstMismatch;
        EXPECT_EQ (AudioTest::countMismatches (*recorder, onset, expected, gain, firstMismatch), 0) << firstMismatch;

        // After the last frame only zeros reach the device, for at least one more block.
        const int end = onset + c.frames;
        // Requires at least one device block recorded past the sound's last frame; the 100 ms pump
        // above supplies it.
        EXPECT_GE (recorder->frames() - end, 256);
        EXPECT_TRUE (AudioTest::silentBetween (*recorder, end, recorder->frames()));
    }
}

TEST_F (AuditionFixture, ASecondSoundStopsTheFirstAndStartsFromItsBeginning)
{
    const int first = poolSample ("first.wav", 1, 44100, cosine (440.0, 0.3f));
    const int second = poolSample ("second.wav", 2, 8000, twoTones());
    ASSERT_GE (first, 0);
    ASSERT_GE (second, 0);
    auto& pool = main->sound().instrumentModel->wavePool;
    const auto secondFrames = AudioTest::decode (*pool.ReplyWaveData ((unsigned long) second));

    recorder->start();
    audition (first);
    // A good part of the first sound, then the second cell is clicked.
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return AudioTest::firstSoundingFrame (*recorder) >= 0 && recorder->frames() > 8000; }));
    // Marks the recording length at the moment of the second click; everything after this belongs
    // to the switch.
    const int firstSourceFrames = recorder->frames();
    const int firstOnset = AudioTest::firstSoundingFrame (*recorder);
    ASSERT_GT (firstSourceFrames - firstOnset, 2000);
    // Kept only to compare identity once the second source replaces it.
    auto* firstSource = main->sound().auditionSource.get();

    audition (second);
    EXPECT_NE (main->sound().auditionSource.get(), firstSource);
    auto* secondSource = dynamic_cast<CCompressedAudioSource*> (main->sound().auditionSource.get());
    ASSERT_NE (secondSource, nullptr);
    // The new source must read the pool's own wave object for the second index.
    EXPECT_EQ (&secondSource->wave, pool.ReplyWaveData ((unsigned long) second));

    ASSERT_TRUE (playEndsAtTheNextTick());
    GuiTest::pump (50);
    recorder->stop();

    // Where the second sound starts: its first frame, after silence.
    int secondOnset = -1;
    // The onset is the first frame equal to the second sample's first frame whose previous frame
    // is silent in both channels. The two-tone frame 0 is non-zero on both sides, so silence
    // cannot match it.
    for (int i = firstSourceFrames; i < recorder->frames() && secondOnset < 0; ++i)
        if (recorder->left[(size_t) i] == secondFrames.left[0] && recorder->right[(size_t) i] == secondFrames.right[0]
            && recorder->left[(size_t) i - 1] == 0.0f && recorder->right[(size_t) i - 1] == 0.0f)
            secondOnset = i;
    ASSERT_GT (secondOnset, 0) << "the second sound never started from its first frame after silence";

    juce::String firstMismatch;
    EXPECT_EQ (AudioTest::countMismatches (*recorder, secondOnset, secondFrames, 1.0f, firstMismatch), 0)
        << firstMismatch;

    // The first sound stopped: once it fell silent, nothing of it came back before the second.
    const int firstSilence = [&] {
        for (int i = firstSourceFrames; i < secondOnset; ++i)
            if (recorder->left[(size_t) i] == 0.0f && recorder->right[(size_t) i] == 0.0f)
                return i;
        return secondOnset;
    }();
    EXPECT_TRUE (AudioTest::silentBetween (*recorder, firstSilence, secondOnset));
    // The first sound must fall silent within 11025 frames, a quarter second, of the click.
    EXPECT_LT (firstSilence - firstSourceFrames, 44100 / 4) << "the first sound went on after the second click";
}

TEST_F (AuditionFixture, VolumeLabelShowsDecibelsAndZeroIsSilent)
{
    struct Case
    {
        double value;
        const char* label;
    };
    // Labels follow 20·log10 of the value, rounded: 0.5 gives about -6.02, shown as -6dB; 0.001
    // gives -60dB; and 0 has no logarithm, so it shows -inf.
    const Case cases[] = { { 1.0, "0dB" }, { 0.5, "-6dB" }, { 2.0, "6dB" }, { 0.1, "-20dB" }, { 0.001, "-60dB" },
                           { 0.0, "-inf" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        WindowDriver::volume (*main).setValue (c.value, juce::sendNotificationSync);
        EXPECT_EQ (WindowDriver::label (*main, "gain").getText(), c.label);
        // With the velocity factor at 1, the transport gain equals the slider value.
        EXPECT_FLOAT_EQ (main->sound().transport.getGain(), (float)c.value);
    }

    {
        // Any change while Alt is held puts the slider back to 1.0.
        GuiTest::ScopedModifiers alt (juce::ModifierKeys::altModifier);
        // The scope releases Alt when it closes, so the value checks below run without the
        // modifier.
        WindowDriver::volume (*main).setValue (0.3, juce::sendNotificationSync);
    }
    EXPECT_EQ (WindowDriver::volume (*main).getValue(), 1.0);
    EXPECT_EQ (WindowDriver::label (*main, "gain").getText(), "0dB");
    EXPECT_FLOAT_EQ (main->sound().transport.getGain(), 1.0f);

    // At 0 the sound plays through its whole length without a single non-zero frame.
    WindowDriver::volume (*main).setValue (0.0, juce::sendNotificationSync);
    const int index = poolSample ("loud.wav", 2, 8000, twoTones());
    ASSERT_GE (index, 0);
    recorder->start();
    audition (index);
    ASSERT_TRUE (playEndsAtTheNextTick());
    recorder->stop();
    // With 256-frame blocks, at least 32 blocks must have played to cover 8000 frames, since 8000
    // / 256 is 31.25.
    EXPECT_GE (recorder->playingBlocks() * 256, 8000) << "the transport did not play the sample";
    EXPECT_GT (recorder->frames(), 8000);
    EXPECT_EQ (AudioTest::firstSoundingFrame (*recorder), -1);
}

TEST_F (AuditionFixture, AFileThatNoFormatReadsLeavesTheChainWithoutASource)
{
    const auto good = writeWave ("good.wav", 1, 4000, cosine (440.0, 0.5f));
    main->sound().loadFileIntoTransport (good);
    ASSERT_NE (main->sound().auditionSource.get(), nullptr);
    // The whole 4000-frame file becomes the transport's length.
    EXPECT_EQ (main->sound().transport.getTotalLength(), 4000);

    const auto broken = folder.file ("broken.wav");
    // Starts like a RIFF file but holds nothing any registered format accepts.
    ASSERT_TRUE (broken.replaceWithText ("RIFF, but nothing that a reader could take for audio"));
    main->sound().loadFileIntoTransport (broken);
    EXPECT_EQ (main->sound().auditionSource.get(), nullptr);
    EXPECT_EQ (main->sound().transport.getTotalLength(), 0);

    // "PLAY" then plays nothing, and the timer switches it back at its next tick.
    recorder->start();
    WindowDriver::restartPlayback (*main);
    EXPECT_EQ (WindowDriver::button (*main, "play").getButtonText(), "PLAYING");
    // Nothing plays: the transport reports no sound from the start.
    EXPECT_FALSE (main->sound().transport.isPlaying());
    ASSERT_TRUE (playEndsAtTheNextTick());
    GuiTest::pump (50);
    recorder->stop();
    // After the tick, the button is switched off as well as relabelled.
    EXPECT_FALSE (WindowDriver::button (*main, "play").getToggleState());
    EXPECT_EQ (AudioTest::firstSoundingFrame (*recorder), -1);
}

TEST_F (AuditionFixture, PressingPlayingStopsTheSoundAndRestoresTheSliderGain)
{
    // Four seconds: far longer than the stop takes, however late the message thread runs.
    constexpr int kFrames = 4 * 44100;
    const int index = poolSample ("long.wav", 1, kFrames, cosine (440.0, 0.5f));
    ASSERT_GE (index, 0);
    WindowDriver::volume (*main).setValue (0.8, juce::sendNotificationSync);
    WindowDriver::shownPanel (*main)->velocityFactor = 0.5f;

    recorder->start();
    audition (index);
    // 0.8 on the slider times 0.5 velocity.
    EXPECT_FLOAT_EQ (main->sound().transport.getGain(), 0.4f);
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return AudioTest::firstSoundingFrame (*recorder) >= 0; }));
    const int onset = AudioTest::firstSoundingFrame (*recorder);
    // A tenth of the sound, as the device reports it, then the button.
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return recorder->frames() >= onset + 4410; }));

    WindowDriver::button (*main, "play").triggerClick(); // the user presses "PLAYING"
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return !WindowDriver::button (*main, "play").getToggleState(); }));
    EXPECT_EQ (WindowDriver::button (*main, "play").getButtonText(), "PLAY");
    EXPECT_FALSE (main->sound().transport.isPlaying());
    // Stopping gives the transport back the slider's own gain, without the velocity factor.
    EXPECT_FLOAT_EQ (main->sound().transport.getGain(), 0.8f);
    EXPECT_EQ (WindowDriver::shownPanel (*main)->velocityFactor, 1.0f);

    // Silence from the stop on, long before the sample's second would be over.
    const int stoppedAt = recorder->frames();
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return recorder->frames() >= stoppedAt + 4000; }));
    recorder->stop();
    // The stop came at least 4000 frames before the sample would have ended on its own.
    EXPECT_LT (stoppedAt, onset + kFrames - 4000);
    // One block of 256 after the stop is allowed, for a block already rendered when the stop
    // arrived.
    EXPECT_TRUE (AudioTest::silentBetween (*recorder, stoppedAt + 256, recorder->frames()));
}
