// The window's instrument player through the real JACK device: the on-screen keyboard plays the
// articulation being edited, mixed with the audition into the same output, scaled by the volume
// slider; the player follows the articulation the list selects.
#include "ArtListBox.h"
#include "AuditionFixture.h"
#include "Instrument.h"
#include "WindowDriver.h"

namespace
{
float peakOf (const AudioTest::OutputRecorder& recorder, int from, int to)
{
    float peak = 0.0f;
    for (int i = from; i < to; ++i)
        peak = std::max ({ peak, std::abs (recorder.left[(size_t) i]), std::abs (recorder.right[(size_t) i]) });
    return peak;
}
} // namespace

TEST_F (AuditionFixture, TheKeyboardPlaysTheCurrentArticulationScaledByTheSlider)
{
    // The keyboard shows only in the room a taller window gains.
    main->setSize (800, 627);
    EXPECT_FALSE (WindowDriver::child<juce::MidiKeyboardComponent> (*main, "keyboard").isVisible());
    main->setSize (800, 720);
    EXPECT_TRUE (WindowDriver::child<juce::MidiKeyboardComponent> (*main, "keyboard").isVisible());
    EXPECT_LE (main->articulationPanels().stack().viewports[0]->getBottom(),
               WindowDriver::child<juce::MidiKeyboardComponent> (*main, "keyboard").getY());

    // A loud cell in the top layer (velocities 93 and up) of the first articulation.
    const int loud = poolSample ("loud.wav", 1, 44100, cosine (220.0, 0.5f));
    auto& panel = *WindowDriver::shownPanel (*main);
    panel.fillCell (0, 0, {}, loud);
    panel.cellsEdited();
    WindowDriver::volume (*main).setValue (0.5, juce::sendNotificationSync);
    GuiTest::pump (50);

    recorder->start();
    const auto notesBefore = main->sound().player.notesStarted();
    main->sound().player.getKeyboardState().noteOn (1, 60, 1.0f); // velocity 127
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return main->sound().player.notesStarted() > notesBefore; }));
    const int start = recorder->frames();
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return recorder->frames() > start + 8192; }));
    main->sound().player.getKeyboardState().noteOff (1, 60, 0.0f);
    recorder->stop();

    // At the top of the top layer the volume law gives the layer's full volume (1 for the top
    // layer), times the slider's 0.5: the cosine's 0.5 peaks at 0.25.
    const float peak = peakOf (*recorder, 0, recorder->frames());
    EXPECT_NEAR (peak, 0.25f, 0.01f);
}

TEST_F (AuditionFixture, ThePlayerFollowsTheSelectedArticulation)
{
    const int sample = poolSample ("hit.wav", 1, 22050, cosine (330.0, 0.5f));
    WindowDriver::shownPanel (*main)->fillCell (0, 0, {}, sample);
    WindowDriver::shownPanel (*main)->cellsEdited();
    WindowDriver::invoke (*main, CommandIds::addArticulation); // an empty articulation, now selected
    GuiTest::pump (50);

    recorder->start();
    const auto notesBefore = main->sound().player.notesStarted();
    main->sound().player.getKeyboardState().noteOn (1, 60, 1.0f);
    const int start = recorder->frames();
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return recorder->frames() > start + 8192; }));
    main->sound().player.getKeyboardState().noteOff (1, 60, 0.0f);
    EXPECT_EQ (main->sound().player.notesStarted(), notesBefore) << "an articulation without samples plays nothing";
    EXPECT_EQ (peakOf (*recorder, 0, recorder->frames()), 0.0f);

    // Back to the first articulation: the same key sounds.
    WindowDriver::articulationList (*main).selectRow (0);
    GuiTest::pump (50);
    main->sound().player.getKeyboardState().noteOn (1, 60, 1.0f);
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return main->sound().player.notesStarted() > notesBefore; }));
    main->sound().player.getKeyboardState().noteOff (1, 60, 0.0f);
    recorder->stop();
}

TEST_F (AuditionFixture, ClickingACellFadesOutWhatThePlayerHoldsInsteadOfCuttingIt)
{
    // Sines start at zero, so the only steep step a recording can hold is a cut.
    const auto sine = [] (double frequency, float amplitude) -> TestAudioFiles::Generator {
        return [=] (int frame, int) {
            return amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * frame / 44100.0);
        };
    };
    const int held = poolSample ("held.wav", 1, 2 * 44100, sine (220.0, 0.5f));
    const int quiet = poolSample ("quiet.wav", 1, 44100, sine (220.0, 0.001f));
    auto& panel = *WindowDriver::shownPanel (*main);
    panel.fillCell (0, 0, {}, held);
    panel.cellsEdited();
    GuiTest::pump (50);

    recorder->start();
    const auto notesBefore = main->sound().player.notesStarted();
    main->sound().player.getKeyboardState().noteOn (1, 60, 1.0f);
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return main->sound().player.notesStarted() > notesBefore; }));
    const int clickAt = recorder->frames() + 4096;
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return recorder->frames() > clickAt; }));
    ASSERT_GT (peakOf (*recorder, 0, recorder->frames()), 0.4f) << "the held note sounds";

    audition (quiet);
    const int after = recorder->frames();
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return recorder->frames() > after + 8192; }));
    main->sound().player.getKeyboardState().noteOff (1, 60, 0.0f);
    recorder->stop();

    // The held note is gone soon after the click...
    const int end = recorder->frames();
    EXPECT_LT (peakOf (*recorder, end - 2048, end), 0.01f);
    // ...without a step bigger than a 0.5 sine at 220 Hz makes (0.016 a frame) anywhere.
    float steepest = 0.0f;
    for (int i = 1; i < end; ++i)
        steepest = std::max (steepest, std::abs (recorder->left[(size_t) i] - recorder->left[(size_t) i - 1]));
    EXPECT_LT (steepest, 0.03f);
}
