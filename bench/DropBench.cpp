// A drop must never freeze the window: while 40 samples of 20 s at 48 kHz are dropped on a
// 44.1 kHz instrument (read, checked, converted), the longest time a message waits to be
// handled stays under 50 ms.
#include "Articulation.h"
#include "InstrumentData.h"
#include "MainComponent.h"
#include "PanelStack.h"
#include "ScopedProgramFiles.h"
#include "SilentDialogs.h"
#include "TestAudioFiles.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
constexpr int kSamples = 40;
constexpr int kSeconds = 20;
constexpr double kFileRate = 48000.0;
/** How often the probe posts a message: a stall shorter than this is not seen. */
constexpr int kProbeIntervalMs = 2;

struct DropSetup
{
    DropSetup()
    {
        UserDialogs::install (&dialogs);
        presets.getFile().replaceWithText ("<RVG/>");
        for (int i = 0; i < kSamples; ++i)
        {
            auto file = folder.file ("long" + juce::String (i) + ".wav");
            // A decaying sine with a little noise: the codec cannot pack it into nothing.
            juce::Random random (i);
            TestAudioFiles::write (file, "wav", kFileRate, 1, 16, kSeconds * (int) kFileRate,
                                   [&random, i] (int frame, int)
                                   {
                                       const double t = frame / kFileRate;
                                       return (float) (0.5 * std::exp (-t / 8.0) * std::sin (6.2832 * (110.0 + i) * t)
                                                       + 0.01 * (random.nextFloat() - 0.5f));
                                   });
            files.add (file.getFullPathName().quoted());
        }
        mainComponent = std::make_unique<MainComponent>();
        mainComponent->setSize (800, 627);
    }

    ~DropSetup() { UserDialogs::install (nullptr); }

    juce::ScopedJuceInitialiser_GUI gui;
    SilentDialogs dialogs;
    juce::TemporaryFile presets { ".xml" };
    ScopedProgramFiles programFiles { presets.getFile() };
    TestAudioFiles::TempFolder folder;
    juce::StringArray files;
    std::unique_ptr<MainComponent> mainComponent;
};

DropSetup& setup()
{
    static DropSetup instance;
    return instance;
}

int filledCells (const Articulation& panel)
{
    int filled = 0;
    for (auto* row : panel.rows)
        for (auto* cell : row->cells)
            filled += cell->waveIndex != -1 ? 1 : 0;
    return filled;
}

/** Posts a message stamped with its time every few milliseconds and keeps the longest wait
    between a post and its handling on the message thread. */
class StallProbe
{
public:
    StallProbe()
        : thread ([this]
                  {
                      while (! stop.load())
                      {
                          const double posted = juce::Time::getMillisecondCounterHiRes();
                          auto* self = this;
                          ++inFlight;
                          juce::MessageManager::callAsync ([self, posted]
                                                           {
                                                               const double waited = juce::Time::getMillisecondCounterHiRes() - posted;
                                                               if (waited > self->longest)
                                                                   self->longest = waited;
                                                               --self->inFlight;
                                                           });
                          std::this_thread::sleep_for (std::chrono::milliseconds (kProbeIntervalMs));
                      }
                  })
    {
    }

    /** Stops posting and handles what is still queued, so that no message outlives the probe. */
    double finish()
    {
        stop = true;
        thread.join();
        while (inFlight.load() > 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        return longest;
    }

    double longest = 0.0; // written on the message thread only
    std::atomic<int> inFlight { 0 };

private:
    std::atomic<bool> stop { false };
    std::thread thread;
};

void DropFortyLongSamples (benchmark::State& state)
{
    auto& s = setup();
    auto& panels = s.mainComponent->articulationPanels();
    double worst = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // A fresh instrument every time: a sample read before would be found in the pool.
        CInstrument empty (44100);
        empty.articulations.resize (1);
        empty.MoveContentTo (*s.mainComponent->sound().instrumentModel);
        panels.fillFrom (*s.mainComponent->sound().instrumentModel);
        auto* panel = panels.shown();
        panel->resizeGrid (1, kSamples);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        state.ResumeTiming();

        StallProbe probe;
        panel->rows[0]->cells[0]->filesDropped (s.files, 0, 0);
        const double deadline = juce::Time::getMillisecondCounterHiRes() + 600000.0;
        while (filledCells (*panel) < kSamples && juce::Time::getMillisecondCounterHiRes() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        const double stall = probe.finish();
        worst = std::max (worst, stall);
        if (filledCells (*panel) != kSamples)
            state.SkipWithError ("not every cell was filled");
    }
    state.counters["longest_stall_ms"] = worst;
}
BENCHMARK (DropFortyLongSamples)->Unit (benchmark::kMillisecond)->Iterations (2)->UseRealTime();
} // namespace
