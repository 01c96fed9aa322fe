// The file browser lists on the message thread: a folder of 10 000 sample files must be
// listed, sorted and drawn in well under 100 ms, and the 2.5 s poll of an unchanged folder
// must cost one entry count only.
#include "FileBrowser.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace
{
constexpr int sampleFiles = 10000;

/** A folder of sample files with names that need the natural order (take2 before take10),
    mixed letter case and a few folders, made once for all benchmarks and removed at exit. */
struct SampleFolder
{
    SampleFolder()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("korv-browser-bench", {}, false);
        folder.createDirectory();
        const char* stems[] = { "Kick", "snare", "HiHat", "tom" };
        for (int i = 0; i < sampleFiles; ++i)
            folder.getChildFile (juce::String (stems[i % 4]) + " " + juce::String (i) + (i % 7 == 0 ? ".AIF" : ".wav"))
                .create();
        for (int i = 0; i < 20; ++i)
            folder.getChildFile ("Folder " + juce::String (i)).createDirectory();
    }
    ~SampleFolder() { folder.deleteRecursively(); }

    juce::File folder;
};

struct BrowserSetup
{
    BrowserSetup()
    {
        browser.setBounds (0, 0, 170, 480);
        browser.setVisible (true);
        browser.setBrowserForEditor (true);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    SampleFolder samples;
    FileBrowser browser;
    juce::Image screen { juce::Image::RGB, 170, 480, true };
};

BrowserSetup& setup()
{
    static BrowserSetup instance;
    return instance;
}

void ListSortAndDraw10000Files (benchmark::State& state)
{
    auto& s = setup();
    const auto path = s.samples.folder.getFullPathName();
    for (auto _ : state)
    {
        s.browser.SetCurrentDir (path);
        juce::Graphics g (s.screen);
        s.browser.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (s.screen.getPixelAt (40, 30));
    }
    if (s.browser.getNumRows() != sampleFiles + 20 + 1)
        state.SkipWithError ("the folder was not listed whole");
}
BENCHMARK (ListSortAndDraw10000Files)->Unit (benchmark::kMillisecond);

void PollUnchangedFolderOf10000Files (benchmark::State& state)
{
    auto& s = setup();
    s.browser.SetCurrentDir (s.samples.folder.getFullPathName());
    auto* firstListed = s.browser.entries[1];
    for (auto _ : state)
        s.browser.timerCallback();
    // An unchanged folder is not listed again: the rows are still the same objects.
    if (s.browser.entries[1] != firstListed)
        state.SkipWithError ("the poll listed an unchanged folder");
}
BENCHMARK (PollUnchangedFolderOf10000Files)->Unit (benchmark::kMillisecond);
} // namespace
