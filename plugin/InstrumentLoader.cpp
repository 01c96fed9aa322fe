/*
 * Loads the .kci instrument that is asked for on a background thread and hands it to the player.
 * request and setRate only store the wanted values under lock and wake the thread. run calls step
 * after each wake-up or second, so a missing file is looked for again and a replaced one is
 * reloaded. step copies the wanted values under the lock, loads outside it, and publishes status,
 * message and names under it; changes is bumped whenever status or message change.
 */
#include "InstrumentLoader.h"

#include "InstrumentData.h"
#include "InstrumentPlayer.h"

namespace
{
/** How often a missing file is looked for again. */
constexpr int kRetryMilliseconds = 1000;
} // namespace

InstrumentLoader::InstrumentLoader (InstrumentPlayer& playerToFeed)
    : juce::Thread ("korvplayer loader"), player (playerToFeed)
{
    // The thread starts at once, so the player must already be usable and must outlive the loader.
    startThread();
}

InstrumentLoader::~InstrumentLoader()
{
    // The cancel flag is set first so a load under way can stop early; notify cuts the one-second
    // wait short before stopThread waits up to ten seconds.
    cancel.store (true);
    signalThreadShouldExit();
    notify();
    stopThread (10000);
}

void InstrumentLoader::request (const juce::String& file, int articulation)
{
    {
        std::lock_guard<std::mutex> guard (lock);
        wantedFile = file;
        wantedArticulation = articulation;
    }
    notify();
}

void InstrumentLoader::setRate (double rate)
{
    {
        std::lock_guard<std::mutex> guard (lock);
        // Rounded to whole hertz (44100.4 gives 44100); zero or below leaves the rate open, and
        // step then keeps an instrument of any rate.
        wantedRate = rate > 0.0 ? (unsigned int)std::lround (rate) : 0;
    }
    notify();
}

juce::String InstrumentLoader::file() const
{
    std::lock_guard<std::mutex> guard (lock);
    return wantedFile;
}

int InstrumentLoader::articulation() const
{
    std::lock_guard<std::mutex> guard (lock);
    return wantedArticulation;
}

InstrumentLoader::Status InstrumentLoader::status() const
{
    std::lock_guard<std::mutex> guard (lock);
    return currentStatus;
}

juce::String InstrumentLoader::message() const
{
    std::lock_guard<std::mutex> guard (lock);
    return currentMessage;
}

juce::StringArray InstrumentLoader::articulationNames() const
{
    std::lock_guard<std::mutex> guard (lock);
    return names;
}

juce::String InstrumentLoader::statusName (Status status)
{
    switch (status)
    {
    case Status::empty:
        return "empty";
    case Status::loading:
        return "loading";
    case Status::ready:
        return "ready";
    case Status::missing:
        return "missing";
    case Status::damaged:
        return "damaged";
    }
    return {};
}

void InstrumentLoader::setStatus (Status status, const juce::String& text)
{
    {
        std::lock_guard<std::mutex> guard (lock);
        // An unchanged status is not counted, so a file still missing after each retry is not
        // reported as a change every second.
        if (currentStatus == status && currentMessage == text)
            return;
        currentStatus = status;
        currentMessage = text;
    }
    changes.fetch_add (1, std::memory_order_acq_rel);
}

void InstrumentLoader::silence()
{
    // -2 marks that nothing has been handed to the player, so repeated calls while a file stays
    // missing do not call it again.
    if (loaded != nullptr || playingArticulation != -2)
        player.setInstrument (nullptr, -1);
    loaded = nullptr;
    loadedFile = {};
    playingArticulation = -2;
    std::lock_guard<std::mutex> guard (lock);
    names.clear();
}

void InstrumentLoader::run()
{
    while (!threadShouldExit())
    {
        step();
        player.releaseUnusedPrograms();
        wait (kRetryMilliseconds);
    }
}

void InstrumentLoader::step()
{
    juce::String path;
    int articulation = -1;
    unsigned int rate = 0;
    {
        std::lock_guard<std::mutex> guard (lock);
        path = wantedFile;
        articulation = wantedArticulation;
        rate = wantedRate;
    }

    if (path.isEmpty())
    {
        silence();
        setStatus (Status::empty, "Choose or drop a .kci instrument.");
        return;
    }

    const juce::File file (path);
    if (!juce::File::isAbsolutePath (path) || !file.existsAsFile())
    {
        silence();
        setStatus (Status::missing, "Not found (looked for again every second): " + path);
        return;
    }

    // Size and time together: a file replaced within the same second (the resolution of some
    // file systems' times) is still seen as new.
    const FileStamp stamp{file.getLastModificationTime(), file.getSize()};
    // Reloads when the path or stamp differs from what is loaded, or when an open rate is not in
    // use and the rate differs.
    const bool current =
        loaded != nullptr && loadedFile == path && loadedStamp == stamp && (rate == 0 || loaded->sampleRate == rate);
    if (!current)
    {
        // A file that failed at this stamp and rate is not tried again each second; changing the
        // file, its stamp or the rate does.
        if (failedFile == path && failedStamp == stamp && failedRate == rate)
            return;
        setStatus (Status::loading, "Loading " + file.getFileName() + " ...");
        auto instrument = std::make_shared<CInstrument> (rate);
        instrument->cancelRequested = &cancel;
        // Whole samples in memory: a host may render faster than real time, and what it renders
        // must not depend on how fast the disk answers.
        if (!instrument->LoadCompressedInstrument (path.toRawUTF8()) || !instrument->BringSamplesIntoMemory())
        {
            // A failure caused by cancelling during shutdown is neither recorded nor shown as
            // damage.
            if (cancel.load())
                return;
            failedFile = path;
            failedStamp = stamp;
            failedRate = rate;
            silence();
            setStatus (Status::damaged,
                       file.getFileName() + ": " + juce::String::fromUTF8 (instrument->lastError.c_str()));
            return;
        }
        // The instrument handed to the player then keeps no pointer to this loader's flag.
        instrument->cancelRequested = nullptr;
        juce::StringArray loadedNames;
        for (const auto& a : instrument->articulations)
            loadedNames.add (juce::String::fromUTF8 (a.name.c_str()));
        {
            std::lock_guard<std::mutex> guard (lock);
            names = loadedNames;
        }
        loaded = std::move (instrument);
        loadedFile = path;
        loadedStamp = stamp;
        failedFile = {};
        // -2 forces the new instrument to reach the player below even if the articulation is
        // unchanged.
        playingArticulation = -2;
    }

    if (playingArticulation == articulation && current)
        return;
    player.setInstrument (loaded, articulation);
    playingArticulation = articulation;
    const int count = (int)loaded->articulations.size();
    // An articulation past the last still hands the instrument over: with 3 articulations, a
    // request for articulation 3 is reported as silent.
    if (articulation >= count)
        setStatus (Status::ready,
                   file.getFileName() + " has no articulation " + juce::String (articulation) + ": silent.");
    else
        setStatus (Status::ready, file.getFileName() + ": " + juce::String (count) + " articulation(s) at " +
                                      juce::String (loaded->sampleRate) + " Hz.");
}
