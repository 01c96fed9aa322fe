/*
 * Starts each drop as a Running entry, hands its paths to the loader, and on each delivery puts
 * the sample into the pool and its cell on the message thread. The running list is the shared
 * state: progress sums over it, onStarted fires when it goes from empty to one entry, and
 * onFinished fires when finish empties it. An entry ends through finish, either once every target
 * has reported or from cancelAll. finish cancels the batch, restores the cells still waiting,
 * erases the entry, then shows one message.
 */
#include "SampleDrops.h"

#include "Articulation.h"
#include "ArticulationHost.h"
#include "CellDrop.h"
#include "DropProgress.h"
#include "FolderDrop.h"
#include "InstrumentData.h"
#include "UserDialogs.h"

#include <algorithm>
#include <climits>

void SampleDrops::Drop::add (Articulation& panel, int row, int column, const juce::String& path)
{
    targets.push_back ({ path.toStdString(), &panel, row, column });
}

SampleDrops::SampleDrops (ArticulationHost& h, int threads)
    : host (h), loader (threads), progress (std::make_unique<DropProgress> (*this))
{
}

SampleDrops::~SampleDrops()
{
    // Cancelling stops every delivery, so no callback holding this and a raw Running pointer runs
    // after the members are destroyed.
    for (auto& drop : running)
        drop->batch->cancel();
}

juce::Component& SampleDrops::progressView()
{
    return *progress;
}

int SampleDrops::samplesDone() const
{
    size_t done = 0;
    for (const auto& drop : running)
        done += drop->arrived;
    // Clamped so that a sum over many drops cannot wrap when cast to int.
    return (int) std::min<size_t> (done, INT_MAX);
}

int SampleDrops::samplesTotal() const
{
    size_t total = 0;
    for (const auto& drop : running)
        total += drop->drop.targets.size();
    return (int) std::min<size_t> (total, INT_MAX);
}

void SampleDrops::start (Drop drop)
{
    auto* model = host.editedInstrument();
    if (drop.targets.empty() || model == nullptr)
    {
        // Files refused before any read still get their message, but nothing starts, so onStarted
        // is not called.
        tellUser (drop.refused, {});
        return;
    }

    // Read before the push: only the drop that turns an empty list into one entry triggers
    // onStarted.
    const bool first = running.empty();
    auto entry = std::make_unique<Running>();
    entry->drop = std::move (drop);
    // One flag per target, so finish can tell which cells never got their sample.
    entry->done.assign (entry->drop.targets.size(), false);
    std::vector<std::string> paths;
    for (const auto& target : entry->drop.targets)
        paths.push_back (target.path);

    // The unique_ptr keeps the entry at this address after it moves into running, and finish
    // cancels the batch before erasing it, so the raw pointer is not used after that.
    auto* raw = entry.get();
    // Read at the pool's rate as it is now; arrived converts again if the rate changes meanwhile.
    entry->batch = loader.load (std::move (paths), model->wavePool.sampleRate,
                                [this, raw] (SampleLoader::Result& result) { arrived (*raw, result); });
    running.push_back (std::move (entry));

    if (first && onStarted)
        onStarted();
    progress->dropsChanged();
}

void SampleDrops::arrived (Running& drop, SampleLoader::Result& result)
{
    // Counted even for a refused file or a vanished cell, so the drop still ends once every target
    // has reported.
    ++drop.arrived;
    // The paths were built in target order, so item indexes targets and done alike.
    drop.done[result.item] = true;
    const auto& target = drop.drop.targets[result.item];
    auto* panel = target.panel.getComponent();
    auto* model = host.editedInstrument();
    const auto file = juce::File (juce::String::fromUTF8 (target.path.c_str()));

    // A cell gone meanwhile (its panel deleted, its grid rebuilt by an undo) takes nothing.
    if (panel != nullptr && model != nullptr)
    {
        auto& pool = model->wavePool;
        std::string reason = result.refusal;
        // The device's rate may have changed while the file was read.
        if (result.wave != nullptr && result.wave->sampleRate != pool.sampleRate
            && ! model->rateConverters.ConvertWave (*result.wave, result.wave->sampleRate, pool.sampleRate, &reason))
            result.wave.reset();

        panel->cellsEdited();
        if (result.wave != nullptr)
        {
            unsigned long index = 0;
            // A file that is in the pool already (dropped twice) is used once.
            if (! pool.CheckWavePathAlreadyLoaded (target.path.c_str(), index))
            {
                if (result.wave->cutToLimit)
                    drop.cut.add (file.getFileName());
                index = pool.AddWaveData (result.wave.release(), result.stamp);
                pool.SetDisplayName (index, file.getFileNameWithoutExtension().toRawUTF8());
            }
            // An index too large for an int is placed as -1, the value a refused file gets.
            CellDrop::put (*panel, target.row, target.column, index <= (unsigned long) INT_MAX ? (int) index : -1);
        }
        else
        {
            // As a drop that was read at once: the cell shows that the file did not fill it.
            CellDrop::put (*panel, target.row, target.column, -1);
            // Joins the files refused before reading, so the closing message names both kinds
            // together.
            drop.drop.refused.add (file.getFileName() + ": " + juce::String::fromUTF8 (reason.c_str()));
        }
    }

    progress->dropsChanged();
    // finish erases this entry, so nothing of drop may be used after this call.
    if (drop.arrived >= drop.drop.targets.size())
        finish (drop, true);
}

void SampleDrops::finish (Running& drop, bool complete)
{
    // Cancelled first so that deliveries already queued for this batch are dropped before the
    // entry is erased below.
    drop.batch->cancel();
    if (complete)
        for (auto& panel : drop.drop.orderByLevel)
            if (panel != nullptr)
                FolderDrop::orderRowsByLevel (*panel);

    // The cells still waiting show what they hold again instead of the file being read.
    for (size_t i = 0; i < drop.done.size(); ++i)
    {
        const auto& target = drop.drop.targets[i];
        // The row or column may be gone after the grid changed; juce::OwnedArray's operator[] then
        // yields null and the cell is skipped.
        auto* row = target.panel != nullptr ? target.panel->rows[target.row] : nullptr;
        auto* cell = row != nullptr ? row->cells[target.column] : nullptr;
        if (drop.done[i] || cell == nullptr)
            continue;
        if (cell->waveIndex >= 0)
            cell->updateDisplayText();
        else
            cell->displayText = {};
        cell->repaint();
    }

    // Copied, because the erase below destroys the entry that holds them.
    const auto refused = drop.drop.refused;
    const auto cut = drop.cut;
    running.erase (std::find_if (running.begin(), running.end(), [&drop] (const auto& r) { return r.get() == &drop; }));
    progress->dropsChanged();
    if (running.empty() && onFinished)
        onFinished();
    tellUser (refused, cut);
}

void SampleDrops::cancelAll()
{
    // finish erases the entry it is given, so taking the front each time empties the list.
    while (! running.empty())
        finish (*running.front(), false);
}

void SampleDrops::tellUser (const juce::StringArray& refused, const juce::StringArray& cut)
{
    // One message for the whole drop, so that a folder of odd files is not a row of boxes.
    juce::StringArray parts;
    // One refused file gets the singular heading, two or more the plural; the names follow after a
    // blank line, one per line.
    if (! refused.isEmpty())
        parts.add (juce::String (refused.size() == 1 ? "This file was" : "These files were")
                   + " not put into the grid:\n\n" + refused.joinIntoString ("\n"));
    if (! cut.isEmpty())
        parts.add (juce::String (cut.size() == 1 ? "This sample is" : "These samples are") + " longer than "
                   + juce::String (CWaveData::kMaxSecondsLoaded) + " seconds; only the first "
                   + juce::String (CWaveData::kMaxSecondsLoaded) + " seconds were kept:\n\n" + cut.joinIntoString ("\n"));
    if (parts.isEmpty())
        return;
    UserDialogs::get().showMessage (juce::MessageBoxIconType::WarningIcon, "Instrument Editor",
                                    parts.joinIntoString ("\n\n"));
}
