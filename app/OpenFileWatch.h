#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class AuditionChain;
class CSampleFile;
class PanelStack;
class UserDialogs;

/**
    Notices, on the window's timer, that another program changed the instrument file whose
    samples the editor still reads, and tells the user once per file which samples the cells
    use that can no longer be read, and what becomes of them. It changes nothing: every edit
    stays, and the panels stay as they are.
*/
class OpenFileWatch
{
public:
    OpenFileWatch (AuditionChain& sound, PanelStack& panels, UserDialogs& dialogs);

    /** One status call per file that samples are read from (one, after an open). */
    void check();
    /** The files of the pool's samples at `indices` count as told of: another message named
        those samples already (a save's). */
    void toldOf (const std::vector<uint32_t>& indices);

private:
    bool announced (const CSampleFile& file) const;

    AuditionChain& sound;
    PanelStack& panels;
    UserDialogs& dialogs;
    /** The files already told about; weak, so that no file stays open for the watch's sake. */
    std::vector<std::weak_ptr<const CSampleFile>> told;
};
