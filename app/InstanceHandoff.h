#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/**
    How a start of the program hands its command line to the copy already running: it leaves
    the line as a small file in a folder of the user's, and the running copy, checking that
    folder four times a second, takes each line in the order they came. Files and a timer,
    so it works alike on every system (JUCE 7's own hand-over does nothing on Linux).
*/
class InstanceHandoff : private juce::Timer
{
public:
    explicit InstanceHandoff (const juce::File& folder);
    ~InstanceHandoff() override;

    /** A later start: leaves `commandLine` for the running copy; false when it could not. */
    bool passOn (const juce::String& commandLine) const;

    /** The running copy: starts checking for lines, after removing any that a copy which has
        ended since left behind. */
    void startCollecting();
    /** Hands each line waiting now to onCommandLine, oldest first, and removes it. A line
        that comes while one is being handled (its question to the user still open) waits for
        the next check. */
    void collect();
    std::function<void (const juce::String&)> onCommandLine;

    /** The folder of requests for the user whose home is `home`. */
    static juce::File folderFor (const juce::File& settingsFolder);
    /** The name of the lock that the running copy of one user holds. */
    static juce::String lockNameFor (const juce::File& home);

private:
    void timerCallback() override { collect(); }
    juce::Array<juce::File> waiting() const;

    juce::File folder;
    bool collecting = false;
};
