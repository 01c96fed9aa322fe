#include "OpenFileWatch.h"

#include "Articulation.h"
#include "AuditionChain.h"
#include "PanelStack.h"
#include "SampleCell.h"
#include "SampleFile.h"
#include "SampleNotices.h"
#include "SampleRow.h"
#include "UserDialogs.h"

#include <algorithm>

OpenFileWatch::OpenFileWatch (AuditionChain& s, PanelStack& p, UserDialogs& d) : sound (s), panels (p), dialogs (d) {}

bool OpenFileWatch::announced (const CSampleFile& file) const
{
    return std::any_of (told.begin(), told.end(), [&] (const auto& weak) { return weak.lock().get() == &file; });
}

void OpenFileWatch::toldOf (const std::vector<uint32_t>& indices)
{
    const auto& pool = sound.instrumentModel->wavePool;
    for (const auto index : indices)
        if (index < pool.wavesCount)
            if (auto file = pool.ReplyWaveData (index)->shareFile(); file != nullptr && !announced (*file))
                told.push_back (std::move (file));
}

void OpenFileWatch::check()
{
    // Never over another box, a chooser or a long task's window (a save may be reading the
    // pool right now): a later tick looks again.
    if (juce::Component::getCurrentlyModalComponent() != nullptr)
        return;

    const auto& pool = sound.instrumentModel->wavePool;
    std::vector<const CSampleFile*> asked;
    std::vector<std::shared_ptr<const CSampleFile>> changed;
    for (uint32_t i = 0; i < pool.wavesCount; ++i)
    {
        const auto* wave = pool.ReplyWaveData (i);
        const auto* file = wave->ReplyFile();
        if (file == nullptr || std::find (asked.begin(), asked.end(), file) != asked.end())
            continue;
        asked.push_back (file);
        if (!announced (*file) && !file->stillAsOpened())
            changed.push_back (wave->shareFile());
    }
    if (changed.empty())
        return;

    // The cells hold the edits, so the samples they use now are the ones that matter, not the
    // ones the model had at the last open or save.
    std::vector<uint32_t> unreadable;
    for (auto* panel : panels.stack().panels)
        for (auto* row : panel->rows)
            for (auto* cell : row->cells)
            {
                if (cell->waveIndex < 0)
                    continue;
                const auto index = (uint32_t)cell->waveIndex;
                if (std::find (unreadable.begin(), unreadable.end(), index) == unreadable.end() &&
                    !pool.ReplyWaveData (index)->IsReadable())
                    unreadable.push_back (index);
            }
    // Samples whose whole stream is in memory still play and save whole; once the streamer
    // lets one go, a later tick finds it.
    if (unreadable.empty())
        return;
    std::sort (unreadable.begin(), unreadable.end());

    // Told before the box shows: its modal loop runs the window's timer, and this, again.
    told.erase (std::remove_if (told.begin(), told.end(), [] (const auto& weak) { return weak.expired(); }),
                told.end());
    told.insert (told.end(), changed.begin(), changed.end());
    dialogs.showMessage (juce::MessageBoxIconType::WarningIcon, "Instrument Editor",
                         SampleNotices::fileChanged (SampleNotices::namesOf (pool, unreadable)));
}
