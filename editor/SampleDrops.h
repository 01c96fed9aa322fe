#pragma once

#include "SampleLoader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Articulation;
class ArticulationHost;
class DropProgress;

/**
    The drops of sample files in progress. A drop names the cell each file goes into; the files
    are read on worker threads (SampleLoader), and each sample joins the pool and fills its cell
    on the message thread as it arrives, so the window answers throughout. A panel whose layers
    no name ordered gets its rows put in order of level once all its samples are in. When a drop
    ends, one message names the files that were refused and the samples cut to the longest
    stretch that is read.
*/
class SampleDrops
{
public:
    /** What one drop puts where. */
    struct Drop
    {
        struct Target
        {
            std::string path;
            juce::Component::SafePointer<Articulation> panel;
            int row = 0;
            int column = 0;
        };
        std::vector<Target> targets;
        /** Panels whose rows are put in order of their level once all their samples are in. */
        std::vector<juce::Component::SafePointer<Articulation>> orderByLevel;
        /** Files refused before any was read ("name: why"), named in the drop's closing message. */
        juce::StringArray refused;

        void add (Articulation& panel, int row, int column, const juce::String& path);
    };

    /** `threads` 0: one per hardware thread. */
    explicit SampleDrops (ArticulationHost& host, int threads = 0);
    ~SampleDrops();

    SampleDrops (const SampleDrops&) = delete;
    SampleDrops& operator= (const SampleDrops&) = delete;

    /** Starts reading the drop's files; a drop without files only shows its message. */
    void start (Drop drop);
    /** Stops every drop: the samples not yet in stay out, their cells as they are. */
    void cancelAll();
    bool busy() const { return ! running.empty(); }
    /** Samples in (or refused) and in all, over the drops running. */
    int samplesDone() const;
    int samplesTotal() const;

    /** The bar that shows the drops' progress with a "Cancel" button; the window places it. */
    juce::Component& progressView();

    /** When the first drop starts while none runs, and when the last one running has ended:
        the history makes one undo step of what happens between. */
    std::function<void()> onStarted;
    std::function<void()> onFinished;

    /** The one message at a drop's end: the files refused ("name: why") and the samples cut to
        the longest stretch that is read. Nothing when both are empty. */
    static void tellUser (const juce::StringArray& refused, const juce::StringArray& cut);

private:
    struct Running
    {
        Drop drop;
        std::shared_ptr<SampleLoader::Batch> batch;
        size_t arrived = 0;
        /** By target: its sample arrived (or was refused). */
        std::vector<bool> done;
        juce::StringArray cut;
    };

    void arrived (Running& drop, SampleLoader::Result& result);
    void finish (Running& drop, bool complete);

    ArticulationHost& host;
    SampleLoader loader;
    std::vector<std::unique_ptr<Running>> running;
    std::unique_ptr<DropProgress> progress;
};
