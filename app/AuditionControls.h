#pragma once

class MainComponent;

/**
    The window's side of the sound: "PLAY", which starts and stops the audition chain at the
    shown layer's gain, and the player's program, which follows the shown articulation. It acts
    on the window's controls and chain through their public face; the window owns one for its
    whole life.
*/
class AuditionControls
{
public:
    explicit AuditionControls (MainComponent& window) : window (window) {}

    /** "PLAY" was switched: on starts the audition from its start, off stops it. */
    void handlePlayButton();
    /** On each tick of the window's timer: an audition that ended by itself switches "PLAY" off. */
    void releasePlayButtonAtEnd();
    /** The player follows the current articulation as it is now (soon after an edit). */
    void schedulePlayerProgram();

private:
    void updatePlayerProgram();

    MainComponent& window;
    bool playerProgramPending = false;
};
