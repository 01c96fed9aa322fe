// `kcitool render` as a user runs it: the rate asked for, and what it refuses.
#include "MidiFileEvents.h"
#include "PluginFixture.h"

#include <gtest/gtest.h>

TEST (RenderCommand, WritesStereoFloatAtTheRateAskedAndRefusesWhatItCannotDo)
{
    PluginFixture fixture;
    ASSERT_TRUE (fixture.ok);
    const auto wav = fixture.folder.getChildFile ("out.wav");
    juce::String output;

    // At 48 kHz the samples are converted and the events fall on 48 kHz frames.
    ASSERT_EQ (
        PluginFixture::kcitool ({"render", fixture.kci.getFullPathName(), "--midi", fixture.midi.getFullPathName(),
                                 "-o", wav.getFullPathName(), "--rate", "48000", "--quiet"},
                                output),
        0)
        << output;
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (wav.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);
    juce::FileInputStream in (fixture.midi);
    juce::MidiBuffer events;
    std::string problem;
    ASSERT_TRUE (MidiFileEvents::read (in, 48000.0, events, problem));
    EXPECT_GT (reader->lengthInSamples, events.getLastEventTime());
    reader.reset();

    const auto written = wav.getLastModificationTime();
    const auto size = wav.getSize();
    const struct
    {
        juce::StringArray args;
        int status;
    } refused[] = {
        // An existing output is never overwritten.
        {{"render", fixture.kci.getFullPathName(), "--midi", fixture.midi.getFullPathName(), "-o",
          wav.getFullPathName()},
         1},
        {{"render", fixture.kci.getFullPathName(), "--midi", fixture.midi.getFullPathName(), "-o",
          fixture.folder.getChildFile ("a.wav").getFullPathName(), "--articulation", "2"},
         1},
        {{"render", fixture.kci.getFullPathName(), "--midi", fixture.kci.getFullPathName(), "-o",
          fixture.folder.getChildFile ("b.wav").getFullPathName()},
         1},
        {{"render", fixture.kci.getFullPathName(), "-o", fixture.folder.getChildFile ("c.wav").getFullPathName()}, 2},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        EXPECT_EQ (PluginFixture::kcitool (c.args, output), c.status) << output;
    }
    EXPECT_EQ (wav.getSize(), size);
    EXPECT_EQ (wav.getLastModificationTime(), written);
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        EXPECT_FALSE (fixture.folder.getChildFile (name).exists()) << name;
}
