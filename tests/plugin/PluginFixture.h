#pragma once

#include "InstrumentData.h"

#include <juce_audio_formats/juce_audio_formats.h>

/**
    A small instrument and a MIDI file for the plugin's tests, made with the core's own API in a
    temporary folder: two articulations (a kit of two pieces), the first with two velocity
    layers and two cells in its loud layer, samples written by JUCE's WAV writer.
*/
struct PluginFixture
{
    static constexpr double kRate = 44100.0;

    PluginFixture()
    {
        folder.createDirectory();
        CInstrument instrument ((unsigned int)kRate);
        // Articulation 0: a soft and a loud layer; articulation 1: one layer.
        const struct
        {
            int articulation;
            int velocity;
            std::vector<double> pitches; // one cell per pitch
        } layers[] = {{0, 0, {220.0}}, {0, 64, {330.0, 440.0}}, {1, 0, {550.0}}};
        instrument.articulations.resize (2);
        instrument.articulations[0].name = "hits";
        instrument.articulations[1].name = "rim";
        std::vector<unsigned long> layerCount (2, 0);
        for (const auto& layer : layers)
        {
            auto& articulation = instrument.articulations[(size_t)layer.articulation];
            const unsigned long j = layerCount[(size_t)layer.articulation]++;
            articulation.SetLayerVelocity (j, layer.velocity);
            articulation.SetLayerMinVolume (j, 0.5f);
            articulation.SetLayerMaxVolume (j, 0.9f);
            articulation.SetMinReleaseTimeForLayer (j, 0.02f);
            articulation.SetMaxReleaseTimeForLayer (j, 0.08f);
            for (size_t k = 0; k < layer.pitches.size(); ++k)
            {
                unsigned long index = 0;
                const auto wave = writeWave (layer.pitches[k], k == 1 ? 2 : 1);
                if (!instrument.loadWaveToPool (wave.getFullPathName().toRawUTF8(), index))
                    return;
                articulation.layers[j].AddWaveIdx ((uint32_t)index, (unsigned long)k, 0);
            }
        }
        ok = instrument.ConvertInstrument (kci.getFullPathName().toRawUTF8());
        ok = ok && writeMidi (midi, true) && writeMidi (notesOnly, false);
    }

    ~PluginFixture() { folder.deleteRecursively(); }

    /** Runs the built kcitool with `args`; its exit status (-1: it did not run or end). */
    static int kcitool (const juce::StringArray& args, juce::String& output)
    {
        juce::ChildProcess tool;
        juce::StringArray command{KCITOOL_PATH};
        command.addArray (args);
        // Generous: a loaded machine is slow, and the wait ends as soon as the tool does.
        if (!tool.start (command) || !tool.waitForProcessToFinish (60000))
            return -1;
        output = tool.readAllProcessOutput();
        return (int)tool.getExitCode();
    }

    /** A decaying tone of `pitch` Hz, 0.4 s long. */
    juce::File writeWave (double pitch, int channels)
    {
        const auto file = folder.getChildFile ("tone" + juce::String (pitch) + ".wav");
        const int frames = (int)(0.4 * kRate);
        juce::AudioBuffer<float> audio (channels, frames);
        for (int c = 0; c < channels; ++c)
            for (int f = 0; f < frames; ++f)
                audio.setSample (
                    c, f,
                    (float)(0.6 * std::exp (-4.0 * f / kRate) *
                            std::sin (2.0 * juce::MathConstants<double>::pi * pitch * (c + 1) * f / kRate)));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (file.createOutputStream().release(), kRate, (unsigned int)channels, 24, {}, 0));
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (audio, 0, frames);
        return file;
    }

    /** Strokes on both kit keys (36, 37) and on 60, soft and loud, repeated, struck again
        while sounding, a long system exclusive message and, with `pedal`, the sustain pedal. */
    bool writeMidi (const juce::File& file, bool pedal)
    {
        juce::MidiMessageSequence track;
        const int tick = 10; // 960 ticks a beat at 120 bpm: one tick is about 0.52 ms
        std::vector<juce::uint8> sysex (3000, 0x33);
        track.addEvent (juce::MidiMessage::createSysExMessage (sysex.data(), (int)sysex.size()), 3);
        for (int k = 0; k < 24; ++k)
        {
            const int note = k % 3 == 2 ? 60 : 36 + k % 2;
            const double at = 7 + k * 97 * tick / 10.0 + (k % 5) * 13;
            track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) (k % 4 == 0 ? 40 : 110)), at);
            track.addEvent (juce::MidiMessage::noteOff (1, note), at + 150 + (k % 3) * 211);
        }
        if (pedal)
        {
            track.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 900);
            track.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 1700);
        }
        track.updateMatchedPairs();
        juce::MidiFile song;
        song.setTicksPerQuarterNote (960);
        song.addTrack (track);
        juce::FileOutputStream out (file);
        if (!out.openedOk() || !song.writeTo (out))
            return false;
        out.flush();
        return out.getStatus().wasOk();
    }

    juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("korvplugin", "");
    juce::File kci = folder.getChildFile ("kit.kci");
    juce::File midi = folder.getChildFile ("song.mid");
    juce::File notesOnly = folder.getChildFile ("notes.mid");
    bool ok = false;
};
