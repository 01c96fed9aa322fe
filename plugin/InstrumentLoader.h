#pragma once

#include <atomic>
#include <juce_core/juce_core.h>
#include <memory>
#include <mutex>

class CInstrument;
class InstrumentPlayer;

/**
    Loads the instrument the plugin is asked to play on a thread of its own and hands it to the
    player, so the audio thread never waits for a file: until a load is done the player plays
    what it played before (silence at first). A file that is not there is looked for again
    every second, so a song whose samples arrive later (a drive mounted after the host started)
    plays once they do; a file that is there but damaged is tried again only once it changes.
    A change of the host's rate loads the file again at the new rate.
*/
class InstrumentLoader : private juce::Thread
{
public:
    enum class Status
    {
        empty,
        loading,
        ready,
        missing,
        damaged
    };

    explicit InstrumentLoader (InstrumentPlayer& player);
    ~InstrumentLoader() override;

    /** Plays `file` (an absolute path; empty for nothing) as `articulation` (-1: kit). */
    void request (const juce::String& file, int articulation);
    /** The rate the host plays at; 0 while unknown (the file's own rate is then used). */
    void setRate (double rate);

    juce::String file() const;
    int articulation() const;
    Status status() const;
    /** What the user should read about the status: the file's problem, or what plays. */
    juce::String message() const;
    /** The loaded instrument's articulation names, in order. */
    juce::StringArray articulationNames() const;
    /** Loads finished, successful or not: a window compares it to know when to refresh. */
    int changeCount() const { return changes.load (std::memory_order_acquire); }

    static juce::String statusName (Status status);

private:
    void run() override;
    void step();
    void silence();
    void setStatus (Status status, const juce::String& message);

    InstrumentPlayer& player;
    std::atomic<bool> cancel{false};
    std::atomic<int> changes{0};

    mutable std::mutex lock;
    juce::String wantedFile;
    int wantedArticulation = -1;
    unsigned int wantedRate = 0;
    Status currentStatus = Status::empty;
    juce::String currentMessage;
    juce::StringArray names;

    /** Tells one version of a file from the next. */
    struct FileStamp
    {
        juce::Time modified;
        juce::int64 size = -1;
        bool operator== (const FileStamp& other) const { return modified == other.modified && size == other.size; }
    };

    // The loader thread's own.
    std::shared_ptr<const CInstrument> loaded;
    juce::String loadedFile;
    FileStamp loadedStamp;
    int playingArticulation = -2;
    juce::String failedFile;
    FileStamp failedStamp;
    unsigned int failedRate = 0;
};
